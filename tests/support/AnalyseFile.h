#pragma once

#include "indexing/AudioFileAnalyser.h"

namespace vexa::test
{

// One file through a fresh analyser, its record's length marked unknown
// first so that a refused file shows as -1.
inline AnalysisResult analyseFile (const juce::File& file)
{
    AudioFileAnalyser analyser;
    AnalysisResult r;
    r.length = -1.0;
    analyser.doAnalysis (file, r);
    return r;
}

}
