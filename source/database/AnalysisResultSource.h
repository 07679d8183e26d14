#pragma once

#include "state/AnalysisResult.h"

#include <vector>

namespace vexa
{

// What the analysis results storage needs of the analysis worker: its batch
// and on-demand result lists, each taken whole (read and emptied in one step
// under the worker's own lock), so a result that arrives meanwhile is never
// cleared unwritten. Any thread.
class AnalysisResultSource
{
public:
    virtual ~AnalysisResultSource() = default;

    virtual std::vector<AnalysisResult> takeResults() = 0;
    virtual std::vector<AnalysisResult> takeOnDemandResults() = 0;
    virtual bool hasResults() = 0;
    virtual bool hasOnDemandResults() = 0;
};

} // namespace vexa
