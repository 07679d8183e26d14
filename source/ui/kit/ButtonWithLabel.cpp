/*
 * Keeps one icon, one text and two colours, and composes from them the normal and the hover image
 * of a drawable button. The setters store their values and end in rebuild, which makes both images
 * anew and resizes the button to fit, so a caller that lays buttons out must do so after the text
 * is set.
 */
#include "ui/kit/ButtonWithLabel.h"

namespace vexa
{

ButtonWithLabel::ButtonWithLabel (const juce::String& name)
    : LeftClickOnly<juce::DrawableButton> (name, juce::DrawableButton::ImageRaw)
{
}

void ButtonWithLabel::setContent (std::unique_ptr<juce::Drawable> icon, const juce::String& text,
                                  juce::Colour textColour, juce::Colour hover, int gapToText, float height_,
                                  float y)
{
    iconDrawable = std::move (icon);
    labelText = text;
    colour = textColour;
    hoverColour = hover;
    gap = gapToText;
    pointHeight = height_;
    textY = y;
    rebuild();
}

void ButtonWithLabel::setText (const juce::String& text)
{
    labelText = text;
    rebuild();
}

void ButtonWithLabel::setStrokedIcon (const juce::Path& path, juce::Colour iconColour, const juce::String& text)
{
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (path);
    // A drawable path is filled black by default, so a closed path would come out solid without
    // this.
    icon->setFill (juce::FillType (juce::Colours::transparentBlack));
    icon->setStrokeFill (juce::FillType (iconColour));
    icon->setStrokeThickness (1.0f);
    setContent (std::move (icon), text, iconColour, hoverOf (iconColour), 10, 17.0f, -4.0f);
}

juce::Colour ButtonWithLabel::hoverOf (juce::Colour colour)
{
    // 0.7692308 is 1 / 1.3, and the cast drops the fraction: 255 becomes 196. Alpha is kept.
    const auto dim = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.7692308f); };
    return juce::Colour (dim (colour.getRed()), dim (colour.getGreen()), dim (colour.getBlue()), colour.getAlpha());
}

void ButtonWithLabel::rebuild()
{
    const auto font = fonts->withPointHeight (EmbeddedFonts::signikaRegular13, pointHeight);
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (labelText));
    // Without an icon the text starts at the gap alone.
    const auto iconWidth = iconDrawable != nullptr ? iconDrawable->getDrawableBounds().getRight() : 0.0f;
    const auto textX = (float) std::ceil (iconWidth) + (float) gap;

    const auto build = [&] (juce::DrawableComposite& target, juce::Colour textColour)
    {
        // Deletes the icon copy and the label of the previous build, which the composite owns.
        target.deleteAllChildren();
        if (iconDrawable != nullptr)
        {
            // Recolours a copy, so iconDrawable keeps the normal colour that the next rebuild
            // searches for. Only parts in exactly that colour change.
            auto copy = iconDrawable->createCopy();
            if (textColour != colour)
                copy->replaceColour (colour, textColour);
            target.addAndMakeVisible (copy.release());
        }
        auto* label = new juce::DrawableText();
        label->setText (labelText);
        label->setFont (font, false);
        label->setColour (textColour);
        label->setJustification (juce::Justification::centredLeft);
        // The box may overhang the button: with textY at -4 it runs from -4 to 17.
        const juce::Rectangle<float> box (textX, textY, (float) textWidth, 21.0f);
        label->setBoundingBox (juce::Parallelogram<float> (box));
        label->setFontHeight (pointHeight);
        target.addAndMakeVisible (label);
    };
    build (normal, colour);
    build (over, hoverColour);
    // The button takes copies of the images, so this must follow both builds.
    setImages (&normal, &over);
    setSize ((int) textX + textWidth, height);
}

} // namespace vexa
