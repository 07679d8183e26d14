/*
 * Shows whether a row's sample is a favourite and turns clicks into toggle requests to the
 * controller. The click handler leaves the picture alone: the toggle state and tooltip are read
 * back from the item when it broadcasts a change, or at once when setItem brings another.
 */
#include "ui/browser/ListFavouriteButton.h"

#include "controller/AppActions.h"
#include "controller/SampleEditActions.h"
#include "state/AudioLibraryItem.h"
#include "ui/kit/ItemListening.h"
#include "ui/kit/Icons.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

ListFavouriteButton::ListFavouriteButton (AppActions* controller)
    : LeftClickOnly<juce::DrawableButton> ("Favourite", juce::DrawableButton::ImageFitted),
      actions (controller)
{
    auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
    normal.setDrawable (Icons::create ("_list_icn", laf.findColour (VexaLookAndFeel::iconColourId)));
    over.setDrawable (Icons::create ("_list_icn", laf.findColour (VexaLookAndFeel::iconOverColourId)));
    on.setDrawable (Icons::create ("favorite_filled_icn", laf.findColour (VexaLookAndFeel::iconOnColourId)));
    onOver.setDrawable (Icons::create ("favorite_filled_icn", laf.findColour (VexaLookAndFeel::iconOnOverColourId)));
    onClick = [this]
    {
        if (actions != nullptr && item != nullptr)
            actions->getSampleEdits().toggleFavouriteById (item->getListId());
    };
}

ListFavouriteButton::~ListFavouriteButton()
{
    // The item is shared and can outlive this button, so it must not keep a pointer to it.
    if (item != nullptr)
        item->removeChangeListener (this);
}

void ListFavouriteButton::updateTooltip()
{
    setTooltip (item != nullptr && item->isFavourite() ? "Remove sample from favorites" : "Mark sample as favorite");
}

void ListFavouriteButton::setItem (std::shared_ptr<AudioLibraryItem> newItem)
{
    ItemListening::swap (item, std::move (newItem), *this);
    if (item != nullptr)
    {
        // A notification here would count as a click, run onClick and toggle the favourite of a
        // sample that was merely being shown.
        setToggleState (item->isFavourite(), juce::dontSendNotification);
    }
    updateTooltip();
}

void ListFavouriteButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // With no item set this also returns before the item is dereferenced below.
    if (source != item.get())
        return;
    setToggleState (item->isFavourite(), juce::dontSendNotification);
    updateTooltip();
}

void ListFavouriteButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool hot = highlighted || down;
    auto& image = getToggleState() ? (hot ? onOver : on) : (hot ? over : normal);
    // The 14 by 12 image is centred vertically: in a button 28 high its top is at 14 - 6 = 8.
    image.drawWithin (g, { 3.0f, (float) getHeight() / 2.0f - 6.0f, 14.0f, 12.0f }, juce::RectanglePlacement::centred);
}

void ListFavouriteButton::buttonStateChanged()
{
    // Releasing the mouse over the button returns it to this state too, so the help is set again
    // after a click.
    if (getState() == buttonOver && actions != nullptr)
        actions->getSearchActions().setQuickHelp (helpTitle, helpText);
}

} // namespace vexa
