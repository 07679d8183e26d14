#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The small MIDI activity indicator of the toolbar: a grey MIDI socket
// picture fitted into the button. Message thread.
class MidiButton : public juce::DrawableButton
{
public:
    MidiButton();

    static constexpr juce::uint32 socketColour = Palette::dimGrey;

private:
    std::unique_ptr<juce::DrawablePath> socket;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiButton)
};

} // namespace vexa
