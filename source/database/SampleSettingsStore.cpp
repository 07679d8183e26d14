/*
 * Writes sample settings to SQLite through the writer connection, by two routes. A change to one
 * file runs statements that the constructor registered by id; a change to a set of files,
 * setTempoForFiles apart, builds an UPDATE over a list of ids and runs it in batches. Work made of
 * several statements sits in a named savepoint with its commit as the last step, so an exception
 * passes the commit by. The setters return nothing, so a caller can't tell from them that a value
 * wasn't stored.
 */
#include "database/SampleSettingsStore.h"

#include "database/StorageHelpers.h"
#include "database/WriterSavepoint.h"

namespace vexa
{

using namespace storage;

SampleSettingsStore::SampleSettingsStore (WriterConnection& connectionToUse, MainLog& logToUse)
    : connection (connectionToUse), log (logToUse)
{
    // Has to run before any method asks the writer for one of these ids. Parameter names and
    // positions are the contract with the bind calls below: a name changed only here makes its
    // bind throw at run time, which then shows as no more than a log line.
    connection.define ({
        { StatementId::deleteSampleMeta,    "DELETE FROM sample_meta WHERE id = ?" },
        { StatementId::updateSampleTempo,   "UPDATE sample_meta SET tempo = ? WHERE id = ?" },
        { StatementId::updateSampleLoop,    "UPDATE sample_meta SET loop = ? WHERE id = ?" },
        { StatementId::updateSampleKey,     "UPDATE sample_meta SET key = :KEY WHERE id = :ID" },
        { StatementId::updateSampleFilters, "UPDATE sample_meta SET use_filters = :USEFILTERS, lowpass_cutoff = :LPCUTOFF, lowpass_resonance = :LPRESONANCE, lowpass_slope = :LPSLOPE, highpass_cutoff = :HPCUTOFF, highpass_resonance = :HPRESONANCE, highpass_slope = :HPSLOPE WHERE id = :ID" },
        { StatementId::updateSampleFades,   "UPDATE sample_meta SET fade_in = :FADEIN, fade_out = :FADEOUT WHERE id = :ID" },
        { StatementId::updateSampleGain,    "UPDATE sample_meta SET gain = :GAIN WHERE id = :ID" },
        { StatementId::updateFileTagsLoop,  "UPDATE file_tags SET loop = ? WHERE file_id = ?" },
        { StatementId::updateFileLoop,      "UPDATE files SET loop = ? WHERE id = ?" },
        { StatementId::replaceSampleMeta,   "INSERT OR REPLACE INTO sample_meta VALUES (:ID, :BPM, :KEY, :LENGTH, :LOOP, :USEFILTERS, :LPCUTOFF, :LPRESONANCE, :LPSLOPE, :HPCUTOFF, :HPRESONANCE, :HPSLOPE, :FADEIN, :FADEOUT, :GAIN, :PEAKLEVEL)" },
    });
}

void SampleSettingsStore::setTempo (int fileId, double tempo)
{
    runLogged (StatementId::updateSampleTempo, "Exception updating sample_meta BPM", [&] (SQLite::Statement& s)
    {
        // Values go in the order of the question marks, the new value first. Swapped they would
        // still bind: file 12 at 128 BPM would give row 128 a tempo of 12.
        s.bind (1, tempo);
        s.bind (2, fileId);
    });
}

// An id without a row matches nothing, which is no error to SQLite, so nothing is logged for it
// either.
void SampleSettingsStore::setKey (int fileId, int key)
{
    runLogged (StatementId::updateSampleKey, "Exception updating sample_meta key", [&] (SQLite::Statement& s)
    {
        s.bind (":KEY", key);
        s.bind (":ID", fileId);
    });
}

void SampleSettingsStore::setGain (int fileId, double gain)
{
    runLogged (StatementId::updateSampleGain, "Exception updating sample_meta Gain", [&] (SQLite::Statement& s)
    {
        s.bind (":GAIN", gain);
        s.bind (":ID", fileId);
    });
}

// One statement sets both fades, so a caller changing one passes the present value of the other
// too.
void SampleSettingsStore::setFades (int fileId, double fadeIn, double fadeOut)
{
    runLogged (StatementId::updateSampleFades, "Exception updating sample_meta Fades", [&] (SQLite::Statement& s)
    {
        s.bind (":FADEIN", fadeIn);
        s.bind (":FADEOUT", fadeOut);
        s.bind (":ID", fileId);
    });
}

// All seven filter columns are written at once: start from the stored filters when changing one,
// as a fresh Filters would put the other six back to their defaults.
void SampleSettingsStore::setFilters (int fileId, const SampleSettings::Filters& filters)
{
    runLogged (StatementId::updateSampleFilters, "Exception updating sample_meta Filters", [&] (SQLite::Statement& s)
    {
        s.bind (":USEFILTERS", filters.useFilters ? 1 : 0);
        s.bind (":LPCUTOFF", filters.lowPassCutoff);
        s.bind (":LPRESONANCE", filters.lowPassResonance);
        s.bind (":LPSLOPE", filters.lowPassSlope ? 1 : 0);
        s.bind (":HPCUTOFF", filters.highPassCutoff);
        s.bind (":HPRESONANCE", filters.highPassResonance);
        s.bind (":HPSLOPE", filters.highPassSlope ? 1 : 0);
        s.bind (":ID", fileId);
    });
}

// The three tables are updated independently, so a file without a sample_meta row still gets its
// flag in files and file_tags.
void SampleSettingsStore::setLoop (int fileId, bool loop)
{
    try
    {
        WriterSavepoint transaction (connection, "setLoop");
        auto writer = connection.access();

        // These three statements share one shape, flag first and file id second, which is what
        // lets one loop bind them all. A statement added here has to keep it.
        for (auto id : { StatementId::updateSampleLoop, StatementId::updateFileTagsLoop, StatementId::updateFileLoop })
        {
            auto& statement = writer.statement (id);
            statement.bind (1, loop ? 1 : 0);
            statement.bind (2, fileId);
            statement.exec();
        }

        // Reached only when all three updates ran. If the second throws, control leaves for the
        // handler without a commit, and the writer access and the savepoint object are both
        // destroyed before the message is logged.
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception updating file loop " + juce::String (e.what()));
    }
}

// INSERT OR REPLACE makes a missing row and otherwise puts a new one in place of the old, so every
// field counts: a record with only its tempo filled in sets gain back to 1.0, the fades to 0 and
// the peak level to -1.
void SampleSettingsStore::writeSampleMeta (int fileId, const SampleSettings& settings)
{
    try
    {
        // The row carries the loop flag too, so the file and its tag rows take
        // the same value in the same step.
        WriterSavepoint transaction (connection, "writeSampleMeta");
        auto writer = connection.access();
        const auto& filters = settings.filters;

        // The INSERT names no columns, so its sixteen values land by position. Their order and
        // number in the SQL must follow the table's columns; the order of the binds here doesn't
        // matter, as they go by name.
        auto& statement = writer.statement (StatementId::replaceSampleMeta);
        statement.bind (":ID", fileId);
        statement.bind (":BPM", settings.tempo);
        statement.bind (":KEY", settings.key);
        statement.bind (":LENGTH", settings.length);
        statement.bind (":LOOP", settings.loop ? 1 : 0);
        statement.bind (":USEFILTERS", filters.useFilters ? 1 : 0);
        statement.bind (":LPCUTOFF", filters.lowPassCutoff);
        statement.bind (":LPRESONANCE", filters.lowPassResonance);
        statement.bind (":LPSLOPE", filters.lowPassSlope ? 1 : 0);
        statement.bind (":HPCUTOFF", filters.highPassCutoff);
        statement.bind (":HPRESONANCE", filters.highPassResonance);
        statement.bind (":HPSLOPE", filters.highPassSlope ? 1 : 0);
        statement.bind (":FADEIN", settings.fadeIn);
        statement.bind (":FADEOUT", settings.fadeOut);
        statement.bind (":GAIN", settings.gain);
        statement.bind (":PEAKLEVEL", settings.peakLevel);
        statement.exec();

        // The row above already holds the flag, so two tables are left of the three setLoop
        // writes. These are plain updates and make no missing rows.
        for (auto id : { StatementId::updateFileTagsLoop, StatementId::updateFileLoop })
        {
            auto& update = writer.statement (id);
            update.bind (1, settings.loop ? 1 : 0);
            update.bind (2, fileId);
            update.exec();
        }

        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception inserting sample_meta " + juce::String (e.what()));
    }
}

// Runs the statement directly, since runLogged would hold back the exception and has no way to
// return the count from exec, which is 0 when the file had no row. The loop flags in files and
// file_tags stay as they are.
int SampleSettingsStore::deleteSampleMeta (int fileId)
{
    auto writer = connection.access();
    auto& statement = writer.statement (StatementId::deleteSampleMeta);
    statement.bind (1, fileId);
    return statement.exec();
}

void SampleSettingsStore::setTempoForFiles (const std::set<int>& fileIds, double tempo)
{
    if (fileIds.empty())
        return;

    try
    {
        // A file that fails is logged by setTempo and doesn't stop the others.
        WriterSavepoint transaction (connection, "setTempoForFiles");

        // One statement per file rather than a batch. With files 3, 5 and 9, an error at 5 is
        // caught inside setTempo, 9 is still tried, and the commit below is reached all the same.
        for (auto id : fileIds)
            setTempo (id, tempo);

        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Error setting bpm " + juce::String (e.what()));
    }
}

// Unlike setTempoForFiles, an error in any batch ends the whole operation before its commit, with
// one log line for the set.
void SampleSettingsStore::setKeyForFiles (const std::set<int>& fileIds, int key)
{
    if (fileIds.empty())
        return;

    try
    {
        WriterSavepoint transaction (connection, "setKeyForFiles");
        auto writer = connection.access();
        // The binder returns how many parameters it bound ahead of the ids: 1 here for the key, 0
        // in the doubling and halving below, whose SQL has no value of its own.
        forEachIdBatch (writer.database(), fileIds,
                        [] (const juce::String& ids) { return "UPDATE sample_meta SET key = ? WHERE id IN (" + ids + ")"; },
                        [key] (SQLite::Statement& s) { s.bind (1, key); return 1; });
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception setting keys " + juce::String (e.what()));
    }
}

void SampleSettingsStore::setLoopForFiles (const std::set<int>& fileIds, bool loop)
{
    if (fileIds.empty())
        return;

    try
    {
        // One binder serves all three updates, as each has the flag as its first parameter. Only
        // the id column differs: file_tags is matched by file_id, the other two by id.
        const int flag = loop ? 1 : 0;
        auto bindFlag = [flag] (SQLite::Statement& s) { s.bind (1, flag); return 1; };

        WriterSavepoint transaction (connection, "setLoopForFiles");
        auto writer = connection.access();
        forEachIdBatch (writer.database(), fileIds,
                        [] (const juce::String& ids) { return "UPDATE sample_meta SET loop = ? WHERE id IN (" + ids + ")"; },
                        bindFlag);
        forEachIdBatch (writer.database(), fileIds,
                        [] (const juce::String& ids) { return "UPDATE files SET loop = ? WHERE id IN (" + ids + ")"; },
                        bindFlag);
        forEachIdBatch (writer.database(), fileIds,
                        [] (const juce::String& ids) { return "UPDATE file_tags SET loop = ? WHERE file_id IN (" + ids + ")"; },
                        bindFlag);
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception setting loop state " + juce::String (e.what()));
    }
}

// The new tempo is worked out in SQL from each row's own value, so nothing is read first: 87
// becomes 174, and 0 stays 0. Calling it again doubles again, so it must not be repeated as a
// retry after success. The set holds an id once, so a file can't be listed twice in one call.
void SampleSettingsStore::doubleTempoForFiles (const std::set<int>& fileIds)
{
    if (fileIds.empty())
        return;

    try
    {
        WriterSavepoint transaction (connection, "doubleTempoForFiles");
        auto writer = connection.access();
        forEachIdBatch (writer.database(), fileIds,
                        [] (const juce::String& ids) { return "UPDATE sample_meta SET tempo = tempo * 2 WHERE id IN (" + ids + ")"; },
                        [] (SQLite::Statement&) { return 0; });
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log (e.what());
    }
}

// The counterpart of doubleTempoForFiles, with the same savepoint and batches: 174 becomes 87. It
// too works on whatever is stored at the time.
void SampleSettingsStore::halveTempoForFiles (const std::set<int>& fileIds)
{
    if (fileIds.empty())
        return;

    try
    {
        WriterSavepoint transaction (connection, "halveTempoForFiles");
        auto writer = connection.access();
        forEachIdBatch (writer.database(), fileIds,
                        [] (const juce::String& ids) { return "UPDATE sample_meta SET tempo = tempo / 2 WHERE id IN (" + ids + ")"; },
                        [] (SQLite::Statement&) { return 0; });
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception halving BPMs " + juce::String (e.what()));
    }
}

} // namespace vexa
