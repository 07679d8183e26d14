/*
 * Keeps four heart drawables coloured from look-and-feel colour ids and hands them to the JUCE
 * button as its images. The ids are the stored input: new ids or a new look-and-feel rebuild all
 * four. Entering the hover state also writes the help title and text into the layout state.
 */
#include "ui/sampleview/FavouriteButton.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

FavouriteButton::FavouriteButton()
    : LeftClickOnly<juce::DrawableButton> ("Favourite", juce::DrawableButton::ImageOnButtonBackground),
      colourIds { VexaLookAndFeel::iconColourId, VexaLookAndFeel::iconOverColourId, VexaLookAndFeel::iconOnColourId,
                  VexaLookAndFeel::iconOnOverColourId }
{
    setWantsKeyboardFocus (false);
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    makeImages();
}

void FavouriteButton::makeImages()
{
    auto& lf = getLookAndFeel();
    normal = Icons::create ("favorite_filter_icn", lf.findColour (colourIds[0]));
    over = Icons::create ("favorite_filter_icn", lf.findColour (colourIds[1]));
    on = Icons::create ("favorite_filled_icn", lf.findColour (colourIds[2]));
    overOn = Icons::create ("favorite_filled_icn", lf.findColour (colourIds[3]));
    // The two null slots are the pressed and disabled images, which have no drawing of their own
    // here.
    setImages (normal.get(), over.get(), nullptr, nullptr, on.get(), overOn.get());
}

void FavouriteButton::setImageColourIds (int outline, int outlineOver, int filled, int filledOver)
{
    const std::array<int, 4> ids { outline, outlineOver, filled, filledOver };
    // The same ids would give the same images, so the rebuild is skipped.
    if (ids == colourIds)
        return;
    colourIds = ids;
    makeImages();
}

void FavouriteButton::lookAndFeelChanged()
{
    makeImages();
    LeftClickOnly<juce::DrawableButton>::lookAndFeelChanged();
}

void FavouriteButton::buttonStateChanged()
{
    LeftClickOnly<juce::DrawableButton>::buttonStateChanged();
    // Pressing the button is another state and writes nothing; without actions there is no layout
    // state to write to.
    if (getState() != juce::Button::buttonOver || actions == nullptr)
        return;
    auto& layout = *actions->getModel().getLayoutState();
    layout.helpParameter = TRANS (helpTitleText);
    layout.helpText = TRANS (helpBodyText);
}

} // namespace vexa
