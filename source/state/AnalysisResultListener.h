#pragma once

#include "state/AnalysisResult.h"

namespace vexa
{

// Receives each stored analysis result on the message thread.
class AnalysisResultListener
{
public:
    virtual ~AnalysisResultListener() = default;
    virtual void analysisResultReceived (const AnalysisResult& result) = 0;
};

} // namespace vexa
