#pragma once

#include "ui/sampleview/ScrubbableInput.h"

namespace vexa
{

// The transposition field of the pitch panel: semitones and cents, -12 to
// 12, written to the preview and the host parameter. Message thread.
class TransposeScrub : public ScrubbableInput
{
public:
    void init() override;

    // "+1:50" for 1.5, "0:00" for 0, "-0:25" for -0.25.
    static juce::String toText (float semitones);
};

} // namespace vexa
