#pragma once

#include "state/AnalysisResult.h"

#include <vector>

namespace vexa
{

// What the analysis results storage needs of the analysis worker: its batch
// and on-demand result lists, each read and cleared under the worker's own
// lock for it. Any thread.
class AnalysisResultSource
{
public:
    virtual ~AnalysisResultSource() = default;

    virtual std::vector<AnalysisResult> copyResults() = 0;
    virtual std::vector<AnalysisResult> copyOnDemandResults() = 0;
    virtual bool hasResults() = 0;
    virtual bool hasOnDemandResults() = 0;
    virtual void clearResults() = 0;
    virtual void clearOnDemandResults() = 0;
};

} // namespace vexa
