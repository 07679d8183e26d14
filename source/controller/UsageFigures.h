#pragma once

#include "state/LibraryState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

namespace vexa
{

// What the usage events say about an installation: the plug-in format's
// name and the counts of its libraries. Any thread that may read the library.
struct UsageFigures
{
    static juce::String formatName (juce::AudioProcessor::WrapperType type);

    // Sources, leaving out store packs of which nothing is downloaded; and
    // store packs among the searched sources (all when none is chosen).
    static std::pair<int, int> countSources (const LibraryState& library, const std::vector<int>& searched);
};

} // namespace vexa
