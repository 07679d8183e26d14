#pragma once

#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "state/AnalysisResult.h"

#include <functional>
#include <vector>

namespace vexa
{

// Writes the results of background analysis: the file's row, its tag rows and
// the analysis columns of its sample_meta row. Any thread.
class AnalysisResultStore
{
public:
    AnalysisResultStore (WriterConnection& connection, MainLog& log);

    // Writes one result in its own transaction. A missing sample_meta row is
    // made with the setting defaults; the user's gain, fades and filters, and
    // a tempo or key already stored, stay. The record's tempo and key become
    // the stored ones. True when the result counts as written; false when it
    // should be tried again.
    bool writeAnalysisResult (AnalysisResult& result);

    // Writes the records in the order given in one transaction, each as
    // writeAnalysisResult does, while roomForAnother() allows one more; the
    // first is always tried. A record that should be
    // tried again ends the batch there. Returns how many of the first records
    // count as written (they then carry what is stored), or 0 when the
    // transaction could not be committed.
    size_t writeAnalysisResults (std::vector<AnalysisResult>& records, const std::function<bool()>& roomForAnother);

    // The writes of writeAnalysisResult without a transaction; errors reach the caller.
    void storeAnalysisResult (AnalysisResult& result);

    // True when some file still lacks its size or date added; false when
    // `shouldStop` ended the read first.
    bool hasFilesMissingMetadata (const std::function<bool()>& shouldStop);

private:
    // The first count records as writeAnalysisResults wrote them before it
    // was made to write a batch in one: each in a savepoint of its own.
    size_t writeAnalysisResultsOneByOne (std::vector<AnalysisResult>& records, size_t count);

    WriterConnection& connection;
    MainLog& log;
};

} // namespace vexa
