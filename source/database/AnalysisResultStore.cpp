#include "database/AnalysisResultStore.h"

#include "database/ScanPageCache.h"
#include "database/StoppableRead.h"
#include "database/WriterSavepoint.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace vexa
{

AnalysisResultStore::AnalysisResultStore (WriterConnection& connectionToUse, MainLog& logToUse)
    : connection (connectionToUse), log (logToUse)
{
    connection.define ({
        { StatementId::updateFileAnalysis,     "UPDATE files SET loop = :LOOP, length = :LENGTH, hash = :HASH, filesize = :FILESIZE, date_added = :DATEADDED WHERE id = :ID" },
        // The size and date a scan stored are usually what the analysis reads
        // again: rows that hold them already are left alone, and so are the
        // pages of their indices.
        { StatementId::updateFileTagsAnalysis, "UPDATE file_tags SET loop = :LOOP , length = :LENGTH WHERE file_id = :ID" },
        { StatementId::updateFileTagsFileAttributes,
          "UPDATE file_tags SET filesize = :FILESIZE, date_added = :DATEADDED WHERE file_id = :ID "
          "AND (filesize IS NOT :FILESIZE OR date_added IS NOT :DATEADDED)" },
        // An analysis writes what it measured and leaves the user's settings
        // alone; a tempo or key already stored (edited, or from a store pack) stays.
        { StatementId::upsertAnalysisSampleMeta,
          "INSERT INTO sample_meta (id, tempo, key, length, loop, peak_level) VALUES (:ID, :BPM, :KEY, :LENGTH, :LOOP, :PEAKLEVEL) "
          "ON CONFLICT(id) DO UPDATE SET length = excluded.length, loop = excluded.loop, peak_level = excluded.peak_level, "
          "tempo = CASE WHEN sample_meta.tempo IS NULL OR sample_meta.tempo = 0 THEN excluded.tempo ELSE sample_meta.tempo END, "
          "key = CASE WHEN sample_meta.key IS NULL OR sample_meta.key = 0 THEN excluded.key ELSE sample_meta.key END "
          "RETURNING tempo, key" },
    });
}

bool AnalysisResultStore::writeAnalysisResult (AnalysisResult& result)
{
    try
    {
        WriterSavepoint transaction (connection, "writeAnalysisResult");
        storeAnalysisResult (result);
        transaction.commit();
        return true;
    }
    catch (const SQLite::Exception& e)
    {
        // The transaction has rolled back by now.
        if (e.getExtendedErrorCode() == SQLITE_CONSTRAINT_PRIMARYKEY)
        {
            log.log ("LocalDataService:: Write analysis result : result already written!");
            return true;
        }

        if (e.getErrorCode() == SQLITE_BUSY)
        {
            log.log ("LocalDataService:: Write analysis result : Database is busy.");
            return false;
        }

        log.log ("LocalDataService:: Write analysis result : SQLITE error " + juce::String (e.getErrorCode()) + ":"
                 + juce::String (e.getExtendedErrorCode() >> 8) + " - " + juce::String (e.what()));
        return false;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception in writeAnalysisResult " + juce::String (e.what()));
        return false;
    }
}

size_t AnalysisResultStore::writeAnalysisResults (std::vector<AnalysisResult>& records,
                                                  const std::function<bool()>& roomForAnother)
{
    // Each record a nested savepoint of its own would journal every page it
    // touches once more: the batch is written in one, and only when the
    // database refuses a record is it written again record by record, so
    // that the ones before the refused one are kept.
    size_t tried = 0;

    try
    {
        WriterSavepoint transaction (connection, "writeAnalysisResults");

        while (tried < records.size() && (tried == 0 || roomForAnother()))
            storeAnalysisResult (records[tried++]);

        transaction.commit();
        return tried;
    }
    catch (const SQLite::Exception& e)
    {
        // With the write-ahead log the write lock is taken at the first
        // write: a busy database refuses the batch's first statement, and the
        // next tick tries again rather than this one waiting twice.
        if (e.getErrorCode() == SQLITE_BUSY && tried <= 1)
        {
            log.log ("LocalDataService:: Write analysis result : Database is busy.");
            return 0;
        }
    }
    catch (const std::exception&)
    {
    }

    // A record written before the refusal carries the stored tempo and key,
    // which it writes again to the same effect.
    return writeAnalysisResultsOneByOne (records, tried);
}

size_t AnalysisResultStore::writeAnalysisResultsOneByOne (std::vector<AnalysisResult>& records, size_t count)
{
    size_t written = 0;

    try
    {
        WriterSavepoint transaction (connection, "writeAnalysisResults");

        while (written < count)
        {
            if (! writeAnalysisResult (records[written]))
                break;

            ++written;
        }

        transaction.commit();
        return written;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception in writeAnalysisResults " + juce::String (e.what()));
        return 0;
    }
}

void AnalysisResultStore::storeAnalysisResult (AnalysisResult& result)
{
    auto writer = connection.access();
    const auto loop = result.loop ? 1 : 0;

    auto& files = writer.statement (StatementId::updateFileAnalysis);
    files.bind (":LOOP", loop);
    files.bind (":LENGTH", result.length);
    files.bind (":HASH", juce::String (result.hash).toStdString());
    files.bind (":FILESIZE", (int64_t) result.fileSize);
    files.bind (":DATEADDED", (int64_t) result.dateAdded);
    files.bind (":ID", result.fileId);
    files.exec();

    auto& fileTags = writer.statement (StatementId::updateFileTagsAnalysis);
    fileTags.bind (1, loop);
    fileTags.bind (2, result.length);
    fileTags.bind (3, result.fileId);
    fileTags.exec();

    auto& attributes = writer.statement (StatementId::updateFileTagsFileAttributes);
    attributes.bind (1, (int64_t) result.fileSize);
    attributes.bind (2, (int64_t) result.dateAdded);
    attributes.bind (3, result.fileId);
    attributes.exec();

    // Part of the same transaction: a file never ends up marked analysed
    // without its row, which would keep it from being offered again.
    auto& meta = writer.statement (StatementId::upsertAnalysisSampleMeta);
    meta.bind (":ID", result.fileId);
    meta.bind (":BPM", result.tempo);
    meta.bind (":KEY", result.key);
    meta.bind (":LENGTH", result.length);
    meta.bind (":LOOP", loop);
    meta.bind (":PEAKLEVEL", result.peakLevel);

    if (meta.executeStep())
    {
        result.tempo = meta.getColumn (0).getDouble();
        result.key = meta.getColumn (1).getInt();
    }

    meta.reset();
}

bool AnalysisResultStore::hasFilesMissingMetadata (const std::function<bool()>& shouldStop)
{
    auto writer = connection.access();

    try
    {
        // Only while the writer is held: nothing else runs on it meanwhile.
        const StoppableRead stoppable (writer.database(), shouldStop);
        const ScanPageCache scan (writer.database());
        SQLite::Statement query (writer.database(), "SELECT id FROM files WHERE (filesize IS NULL OR date_added IS NULL) LIMIT 1");
        return query.executeStep();
    }
    catch (const std::exception& e)
    {
        if (! shouldStop())
            log.log ("LocalDataService:: Exception testing files needing filesize or date added: " + juce::String (e.what()));

        return false;
    }
}

} // namespace vexa
