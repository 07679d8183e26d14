#pragma once

#include "database/SampleSettings.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"

#include <set>

namespace vexa
{

// The per-sample settings in sample_meta, for one sample and for a set. Files
// without a row are left alone; only writeSampleMeta makes one. The loop flag
// is kept equal in sample_meta, files and file_tags by every write. Each
// operation but deleteSampleMeta catches and logs its own errors. Any thread.
class SampleSettingsStore
{
public:
    SampleSettingsStore (WriterConnection& connection, MainLog& log);

    void setTempo (int fileId, double tempo);
    void setKey (int fileId, int key);
    void setGain (int fileId, double gain);
    void setFades (int fileId, double fadeIn, double fadeOut);
    void setFilters (int fileId, const SampleSettings::Filters& filters);
    void setLoop (int fileId, bool loop);
    // Replaces the whole row with the record.
    void writeSampleMeta (int fileId, const SampleSettings& settings);
    // Errors reach the caller; returns the number of rows deleted.
    int deleteSampleMeta (int fileId);

    void setTempoForFiles (const std::set<int>& fileIds, double tempo);
    void setKeyForFiles (const std::set<int>& fileIds, int key);
    void setLoopForFiles (const std::set<int>& fileIds, bool loop);
    void doubleTempoForFiles (const std::set<int>& fileIds);
    void halveTempoForFiles (const std::set<int>& fileIds);

private:
    // Binds and runs one catalogue statement; a failure is logged with its
    // context and goes no further, as with every operation here.
    template <typename Bind>
    void runLogged (StatementId id, const char* failure, Bind&& bind)
    {
        try
        {
            auto writer = connection.access();
            auto& statement = writer.statement (id);
            bind (statement);
            statement.exec();
        }
        catch (const std::exception& e)
        {
            log.log ("LocalDataService:: " + juce::String (failure) + " " + juce::String (e.what()));
        }
    }

    WriterConnection& connection;
    MainLog& log;
};

} // namespace vexa
