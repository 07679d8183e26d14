/*
 * Turns a plug-in format into a name and counts an installation's sources and store packs in one
 * pass over the library.
 */
#include "controller/UsageFigures.h"

#include "state/FileSource.h"

#include <algorithm>

namespace vexa
{

juce::String UsageFigures::formatName (juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_VST: return "VST2";
        case juce::AudioProcessor::wrapperType_VST3: return "VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit: return "AU";
        case juce::AudioProcessor::wrapperType_AAX: return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone: return "Standalone";
        default: return "Unknown";
    }
}

std::pair<int, int> UsageFigures::countSources (const LibraryState& library, const std::vector<int>& searched)
{
    int sources = 0, purchases = 0;

    for (const auto& source : library.getSources())
    {
        const auto status = source->getStatus();
        const bool pack = (status & SourceStatus::StorePack) != 0;

        // The two counts overlap. With two ordinary folders, one downloaded pack, one pack without
        // content and an empty searched list, the result is { 3, 2 }: the downloaded pack is in
        // both, the other pack only in the second.
        if (! pack || (status & SourceStatus::HasContent) != 0)
            ++sources;

        if (pack && (searched.empty() || std::find (searched.begin(), searched.end(), source->getId()) != searched.end()))
            ++purchases;
    }

    return { sources, purchases };
}

} // namespace vexa
