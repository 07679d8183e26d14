/*
 * Turns SVG sources into the per-state drawables of a JUCE button and keeps them in step with the
 * palette. The constructors reduce their arguments to an IconDescription, from which buildImages
 * parses, recolours and hands over the images. It also notes the palette colours it used; the
 * colour, look-and-feel and parent callbacks compare these with the current ones and rebuild on a
 * difference. Mouse presses and releases pass through the optional hooks before the base class
 * handles them.
 */
#include "ui/kit/IconButton.h"

#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{
namespace
{
    using Image = IconDescription::Image;

    // The palette colour of the states that have one: normal, over, on, over-on.
    constexpr int paletteIds[] = { VexaLookAndFeel::iconColourId, VexaLookAndFeel::iconOverColourId,
                                   VexaLookAndFeel::iconOnColourId, VexaLookAndFeel::iconOnOverColourId };
    // The entries follow the first four values of Image, which index them; the pressed and
    // disabled states come later in the enum and have no palette colour.
    constexpr int numPaletteStates = (int) std::size (paletteIds);

    IconDescription describe (const juce::String& name, Icons::Source svg, const juce::String& tooltip,
                              int switches)
    {
        IconDescription d;
        d.name = name;
        d.tooltip = tooltip;
        d.switches = (juce::uint8) switches;
        d.svg[Image::normal] = svg;
        return d;
    }

    IconDescription describe (const juce::String& name, Icons::Source svg, const juce::String& tooltip,
                              juce::Colour normalColour, juce::Colour hoverColour, int switches)
    {
        auto d = describe (name, svg, tooltip, switches);
        // Icons are recoloured by replacing black. A requested colour of opaque black leaves from
        // and to equal, which buildImages reads as a wish for the palette's colour.
        const auto black = juce::Colours::black.getARGB();
        d.colours[Image::normal] = { black, normalColour.getARGB() };
        d.colours[Image::over] = { black, hoverColour.getARGB() };
        return d;
    }

    IconDescription describeFavourite (const juce::String& name, const juce::String& tooltip)
    {
        auto d = describe (name, Icons::source ("favorite_filter_icn"), tooltip, IconDescription::toggleImages);
        // The over-on state has no SVG of its own and copies this one, so the heart stays filled
        // under the mouse.
        d.svg[Image::on] = Icons::source ("favorite_filled_icn");
        return d;
    }
} // namespace

IconButton::IconButton (const IconDescription& d)
    : LeftClickOnly<juce::DrawableButton> (d.name, juce::DrawableButton::ImageFitted),
      description (d)
{
    if (description.tooltip.isNotEmpty())
        setTooltip (description.tooltip);

    // Only the icon shows the state.
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    buildImages();
}

IconButton::IconButton (const juce::String& name, Icons::Source svg, const juce::String& tooltip,
                        juce::Colour normalColour, juce::Colour hoverColour, int switches)
    : IconButton (describe (name, svg, tooltip, normalColour, hoverColour, switches))
{
}

IconButton::IconButton (const juce::String& name, Icons::Source svg, const juce::String& tooltip, int switches)
    : IconButton (describe (name, svg, tooltip, switches))
{
}

// A negative length becomes 0, as the cast alone would wrap it to a huge size.
IconButton::IconButton (const juce::String& name, const char* svg, int svgSize, const juce::String& tooltip,
                        juce::Colour normalColour, juce::Colour hoverColour, int switches)
    : IconButton (name, Icons::Source { svg, (size_t) juce::jmax (svgSize, 0) }, tooltip, normalColour, hoverColour,
                  switches)
{
}

IconButton::IconButton (const juce::String& name, const char* svg, int svgSize, const juce::String& tooltip,
                        int switches)
    : IconButton (name, Icons::Source { svg, (size_t) juce::jmax (svgSize, 0) }, tooltip, switches)
{
}

IconButton::IconButton (const juce::String& name, const juce::String& tooltip)
    : IconButton (describeFavourite (name, tooltip))
{
}

juce::Colour IconButton::paletteColour (int image) const
{
    const auto id = paletteIds[image];
    // The button's own colour wins, then the look and feel's, then the built-in default. The image
    // must be below numPaletteStates, since it indexes paletteIds.
    if (isColourSpecified (id))
        return findColour (id);
    if (auto& lookAndFeel = getLookAndFeel(); lookAndFeel.isColourSpecified (id))
        return lookAndFeel.findColour (id);
    return VexaLookAndFeel::getPaletteDefault (id);
}

void IconButton::buildImages()
{
    const auto parseOr = [this] (Image image, Image fallback)
    {
        const auto& svg = description.svg[(size_t) image];
        // The fallback must exist by now, or this would dereference null: normal is built before
        // the rest, and on before over-on.
        return svg.isEmpty() ? images[(size_t) fallback]->createCopy() : Icons::parse (svg);
    };

    // Starts again from the SVGs, because the old drawables have lost the black that is replaced
    // below. For the same reason the copies are all made before the recolouring loop. States that
    // aren't switched on stay null.
    images = {};
    images[Image::normal] = Icons::parse (description.svg[Image::normal]);
    images[Image::over] = parseOr (Image::over, Image::normal);
    if ((description.switches & IconDescription::toggleImages) != 0)
    {
        images[Image::on] = parseOr (Image::on, Image::normal);
        images[Image::overOn] = parseOr (Image::overOn, Image::on);
    }
    if ((description.switches & IconDescription::downImages) != 0)
    {
        images[Image::down] = parseOr (Image::down, Image::normal);
        images[Image::downOn] = parseOr (Image::downOn, Image::normal);
    }
    if ((description.switches & IconDescription::disabledImages) != 0)
    {
        images[Image::disabled] = parseOr (Image::disabled, Image::normal);
        images[Image::disabledOn] = parseOr (Image::disabledOn, Image::normal);
    }

    for (int i = 0; i < IconDescription::numImages; ++i)
    {
        // Transparent marks a state that took nothing from the palette, and colourChanged skips
        // it.
        paletteUsed[(size_t) i] = {};
        auto& image = images[(size_t) i];
        if (image == nullptr)
            continue;
        const auto& replacement = description.colours[(size_t) i];
        if (replacement.from != replacement.to)
            image->replaceColour (juce::Colour (replacement.from), juce::Colour (replacement.to));
        else if (i < numPaletteStates)
        {
            paletteUsed[(size_t) i] = paletteColour (i);
            image->replaceColour (juce::Colours::black, paletteUsed[(size_t) i]);
        }
    }

    // JUCE's argument order differs from that of Image: down and disabled come before the on
    // forms. The button keeps its own copies.
    setImages (images[Image::normal].get(), images[Image::over].get(), images[Image::down].get(),
               images[Image::disabled].get(), images[Image::on].get(), images[Image::overOn].get(),
               images[Image::downOn].get(), images[Image::disabledOn].get());
}

void IconButton::colourChanged()
{
    LeftClickOnly<juce::DrawableButton>::colourChanged();
    // One difference is enough to rebuild the whole set, which also refreshes paletteUsed, so the
    // loop ends there.
    for (int i = 0; i < numPaletteStates; ++i)
        if (! paletteUsed[(size_t) i].isTransparent() && paletteUsed[(size_t) i] != paletteColour (i))
            return buildImages();
}

void IconButton::lookAndFeelChanged()
{
    LeftClickOnly<juce::DrawableButton>::lookAndFeelChanged();
    colourChanged();
}

void IconButton::parentHierarchyChanged()
{
    LeftClickOnly<juce::DrawableButton>::parentHierarchyChanged();
    // The constructor chose colours without a parent; joining one can bring in another look and
    // feel.
    colourChanged();
}

void IconButton::mouseDown (const juce::MouseEvent& e)
{
    // The hook must not delete the button, because the base class's handler still runs on it
    // afterwards.
    if (onMouseDown != nullptr)
        onMouseDown (e);
    LeftClickOnly<juce::DrawableButton>::mouseDown (e);
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    if (onMouseUp != nullptr)
        onMouseUp (e);
    LeftClickOnly<juce::DrawableButton>::mouseUp (e);
}

} // namespace vexa
