#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The key menu button of one sample's edit row: the key's name and a
// chevron on a dark rounded face. Message thread.
class EditKeyButton : public juce::Button
{
public:
    EditKeyButton()
        : juce::Button ("Edit Key")
    {
    }

    void setKey (int keyNumber);
    int getKey() const noexcept { return key; }
    // "No Key", "C", "C maj", "C min", ... "B min".
    static juce::String keyName (int keyNumber);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 faceColour = Palette::lighter, textColour = Palette::grey99;

private:
    int key = 0;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
};

} // namespace vexa
