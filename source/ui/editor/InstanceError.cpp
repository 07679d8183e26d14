/*
 * Draws a full-size notice with a logo, a warning icon, a heading and a few lines of body text.
 * The area methods compute the layout from the current size; resized() uses them for the logo,
 * which is a child component, and paint() for everything else. The host flags only alter the body
 * text, so setting one needs a repaint but no new layout.
 */
#include "ui/editor/InstanceError.h"

#include "ui/kit/Palette.h"

namespace vexa
{

namespace
{
    // Drawn in black; the notice recolours it. Stands in until the shell's
    // embedded icon set exists.
    constexpr const char* warningIconSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" width="32" height="32">
  <path fill="#000000" d="M16 2 L31 29 L1 29 Z M14.5 11 L14.5 21 L17.5 21 L17.5 11 Z M14.5 23 L14.5 26 L17.5 26 L17.5 23 Z" fill-rule="evenodd"/>
</svg>)";

    // The circular intro logo: a dark circle with a grey line figure.
    constexpr const char* logoSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200" width="200" height="200">
  <circle cx="100" cy="100" r="98" fill="#262626"/>
  <path fill="none" stroke="#8c8c8c" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"
        d="M40 100 L62 100 L74 64 L90 136 L106 52 L122 148 L134 100 L160 100"/>
</svg>)";

    // Gives null when the text is not valid XML, which is why both drawables are checked before
    // each use.
    std::unique_ptr<juce::Drawable> makeDrawable (const char* svg)
    {
        if (const auto xml = juce::parseXML (svg))
            return juce::Drawable::createFromSVG (*xml);

        return nullptr;
    }
}

InstanceError::InstanceError()
    : warningIcon (makeDrawable (warningIconSvg)),
      logo (makeDrawable (logoSvg))
{
    // Only exact matches of the colour are replaced, so the icon's fill in the SVG must remain the
    // palette's black.
    if (warningIcon != nullptr)
        warningIcon->replaceColour (juce::Colour (Palette::black), juce::Colour (warningColour));

    if (logo != nullptr)
        addAndMakeVisible (*logo);
}

InstanceError::~InstanceError() = default;

void InstanceError::setBitwig (bool isBitwig)
{
    bitwig = isBitwig;
    repaint();
}

void InstanceError::setReaper (bool isReaper)
{
    reaper = isReaper;
    repaint();
}

juce::String InstanceError::getBodyText() const
{
    juce::String text = juce::String (firstLine) + "\n" + secondLine;

    // Bitwig is tested first and wins when both flags are set; with neither, the text is just the
    // two fixed lines.
    if (bitwig)
        text << "\n"
             << bitwigAdvice;
    else if (reaper)
        text << "\n"
             << reaperAdvice;

    return text;
}

// Centred across, with its top 255 above the middle: at 1000 x 700 it sits at (400, 95). Below a
// height of 510 the top edge is cut off.
juce::Rectangle<int> InstanceError::getLogoBounds() const
{
    return { (getWidth() - logoSize) / 2, getHeight() / 2 - 255, logoSize, logoSize };
}

juce::Rectangle<int> InstanceError::getWarningIconArea() const
{
    return { getWidth() / 2 - 104, getHeight() / 2 - 15, iconSize, iconSize };
}

juce::Rectangle<int> InstanceError::getHeadingArea() const
{
    // A component narrower than the margin gets a zero-width area instead of a negative one. At
    // width 1000 the area is 38 to 1000, so the centred heading sits 19 right of the true middle.
    const int w = getWidth();
    const int x = w < textMargin ? w : textMargin;
    return { x, 0, w - x, getHeight() };
}

juce::Rectangle<int> InstanceError::getBodyArea() const
{
    const int w = getWidth();
    const int h = getHeight();
    // The body takes the middle third of the width right of the margin. At 1000 x 700, r is 962
    // and r / 3 is 320, giving x 358, width 322, top 380 and height 320. The clamps keep tiny
    // sizes from producing negative dimensions.
    const int r = w - textMargin;
    const int top = juce::jmin (h, h / 2 + 30);
    return { textMargin + r / 3, top, juce::jmax (0, r - 2 * (r / 3)), juce::jmax (0, h - top) };
}

void InstanceError::resized()
{
    if (logo != nullptr)
        logo->setBounds (getLogoBounds());
}

void InstanceError::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (textColour));
    g.setFont (juce::Font (headingHeight));

    if (warningIcon != nullptr)
        warningIcon->drawWithin (g, getWarningIconArea().toFloat(),
                                 juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    g.drawText (heading, getHeadingArea(), juce::Justification::centred, true);

    juce::AttributedString body;
    body.append (getBodyText(), juce::Font(), juce::Colour (textColour));
    body.setJustification (juce::Justification::left);
    body.setWordWrap (juce::AttributedString::byWord);
    body.setLineSpacing (0.0f);

    // Only the width limits the layout, so longer advice wraps into more lines downwards.
    const auto area = getBodyArea();
    juce::TextLayout layout;
    layout.createLayout (body, (float) area.getWidth());
    layout.draw (g, area.toFloat());
}

} // namespace vexa
