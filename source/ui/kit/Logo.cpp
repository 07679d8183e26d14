/*
 * Shows the logo and opens a web page on a left click. The drawable child lets mouse clicks
 * through, so they reach mouseUp here, and resized fits it into a fixed area whatever the
 * component's own size.
 */
#include "ui/kit/Logo.h"

#include "online/OnlineSettings.h"
#include "online/WebPageOpener.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"

namespace vexa
{
namespace
{
    constexpr juce::uint32 letterColour = Palette::logoGrey;
    const juce::Rectangle<float> logoArea { 16.0f, 8.0f, 84.0f, 27.0f };
} // namespace

Logo::Logo()
    : drawable (Icons::create ("vexa_logo", juce::Colour (letterColour)))
{
    drawable->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*drawable);
}

void Logo::resized()
{
    drawable->setTransformToFit (logoArea, juce::RectanglePlacement::centred);
}

juce::String Logo::getHomePage()
{
    return OnlineSettings::get (OnlineSettings::Key::storeHost);
}

void Logo::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        WebPageOpener::open (getHomePage());
}

} // namespace vexa
