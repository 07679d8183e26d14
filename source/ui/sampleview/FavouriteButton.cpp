#include "ui/sampleview/FavouriteButton.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/shell/Icons.h"
#include "ui/shell/VexaLookAndFeel.h"

namespace vexa
{

FavouriteButton::FavouriteButton()
    : LeftClickOnly<juce::DrawableButton> ("Favourite", juce::DrawableButton::ImageOnButtonBackground)
{
    setWantsKeyboardFocus (false);
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    makeImages();
}

void FavouriteButton::makeImages()
{
    auto& lf = getLookAndFeel();
    normal = Icons::create ("favorite_filter_icn", lf.findColour (VexaLookAndFeel::iconColourId));
    over = Icons::create ("favorite_filter_icn", lf.findColour (VexaLookAndFeel::iconOverColourId));
    on = Icons::create ("favorite_filled_icn", lf.findColour (VexaLookAndFeel::iconOnColourId));
    overOn = Icons::create ("favorite_filled_icn", lf.findColour (VexaLookAndFeel::iconOnOverColourId));
    setImages (normal.get(), over.get(), nullptr, nullptr, on.get(), overOn.get());
}

void FavouriteButton::lookAndFeelChanged()
{
    makeImages();
    LeftClickOnly<juce::DrawableButton>::lookAndFeelChanged();
}

void FavouriteButton::buttonStateChanged()
{
    LeftClickOnly<juce::DrawableButton>::buttonStateChanged();
    if (getState() != juce::Button::buttonOver || actions == nullptr)
        return;
    auto& layout = *actions->getModel().getLayoutState();
    layout.helpParameter = TRANS (helpTitle);
    layout.helpText = TRANS (helpText);
}

} // namespace vexa
