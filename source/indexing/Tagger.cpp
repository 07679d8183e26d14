#include "indexing/Tagger.h"

#include "state/DataFolder.h"

namespace vexa
{

namespace
{
    bool wordMatchingSelected()
    {
        const auto dataFolder = getDataFolder();
        return dataFolder != juce::File() && dataFolder.getChildFile (Tagger::useRegexMarker).exists();
    }
}

Tagger::Tagger()
    : useRegex (wordMatchingSelected())
{
}

Tagger::~Tagger() = default;

} // namespace vexa
