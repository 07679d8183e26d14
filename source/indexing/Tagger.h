#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// What a library job or the folder-sync service tags files through; each owns
// one for its duration. The word-matching mode is read once, when it is made,
// so creating or deleting the marker takes effect with the next job.
class Tagger
{
public:
    Tagger();
    ~Tagger();

    bool isUsingRegex() const noexcept { return useRegex; }

    static constexpr const char* useRegexMarker = "config/useRegex";

private:
    const bool useRegex;

    JUCE_DECLARE_NON_COPYABLE (Tagger)
};

} // namespace vexa
