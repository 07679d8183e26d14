#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A speech bubble of centred text pointing at a view (the full path of a
// sample, the libraries of a chip). Always on top. Message thread.
class BubblePopover : public juce::BubbleComponent
{
public:
    explicit BubblePopover (const juce::String& text);
    ~BubblePopover() override;

    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return attributedText.getText(); }

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;

    static constexpr int margin = 20;
    static constexpr float maxLayoutWidth = 1024.0f;
    static constexpr juce::uint32 textColour = Palette::darker;

private:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    VexaLookAndFeel lookAndFeel;
    juce::AttributedString attributedText;
    juce::TextLayout layout;
};

} // namespace vexa
