#include "database/AnalysisResultStore.h"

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
        { StatementId::updateFileTagsAnalysis, "UPDATE file_tags SET loop = :LOOP , length = :LENGTH, filesize = :FILESIZE, date_added = :DATEADDED WHERE file_id = :ID" },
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
    size_t written = 0;

    try
    {
        WriterSavepoint transaction (connection, "writeAnalysisResults");

        while (written < records.size() && (written == 0 || roomForAnother()))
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
    fileTags.bind (":LOOP", loop);
    fileTags.bind (":LENGTH", result.length);
    fileTags.bind (":FILESIZE", (int64_t) result.fileSize);
    fileTags.bind (":DATEADDED", (int64_t) result.dateAdded);
    fileTags.bind (":ID", result.fileId);
    fileTags.exec();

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

bool AnalysisResultStore::hasFilesMissingMetadata()
{
    auto writer = connection.access();

    try
    {
        SQLite::Statement query (writer.database(), "SELECT id FROM files WHERE (filesize IS NULL OR date_added IS NULL) LIMIT 1");
        return query.executeStep();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception testing files needing filesize or date added: " + juce::String (e.what()));
        return false;
    }
}

} // namespace vexa
