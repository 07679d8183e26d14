/*
 * Lays out a centred text once in each setText, then reports the bubble's size and draws the
 * content from that same layout, so the two agree.
 */
#include "ui/kit/BubblePopover.h"

namespace vexa
{
namespace
{
    constexpr float maxLayoutHeight = 10000000.0f;
} // namespace

BubblePopover::BubblePopover (const juce::String& text)
{
    setAlwaysOnTop (true);
    setText (text);
    setLookAndFeel (&lookAndFeel);
}

BubblePopover::~BubblePopover()
{
    // The look and feel is a member, so the component lets go of it before it is destroyed.
    setLookAndFeel (nullptr);
}

void BubblePopover::setText (const juce::String& text)
{
    attributedText = {};
    attributedText.setJustification (juce::Justification::centred);
    attributedText.append (text, (*fonts)[EmbeddedFonts::signikaRegular], juce::Colour (textColour));
    layout.createLayout (attributedText, maxLayoutWidth, maxLayoutHeight);
    repaint();
}

void BubblePopover::getContentSize (int& width, int& height)
{
    // Rounded up so no fraction is lost: 80.2 counts as 81 before the margin.
    width = (int) std::ceil (layout.getWidth()) + margin;
    height = (int) std::ceil (layout.getHeight()) + margin;
}

void BubblePopover::paintContent (juce::Graphics& g, int width, int height)
{
    layout.draw (g, juce::Rectangle<int> (width, height).toFloat());
}

} // namespace vexa
