#pragma once

#include "controller/MultiAddReport.h"
#include "indexing/TaggingResult.h"

#include <juce_core/juce_core.h>

namespace vexa
{

// The text of the "Library Scan Results" box, for one scan or replace and
// for an add of several folders.
struct ScanReport
{
    static juce::String textFor (const TaggingResult& result);
    static juce::String textFor (const MultiAddReport& report);

    static constexpr const char* title = "Library Scan Results";
};

} // namespace vexa
