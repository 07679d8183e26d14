/*
 * Wraps a heart button whose lit state, enablement and count are copied from the search filter
 * whenever that broadcasts a change. Clicks go the other way: mouseUp passes them to the search
 * actions and leaves the button's look alone. init() needs actions to be set, because it fetches
 * the filter from there, and the tooltip and change handlers need the filter that init() stores.
 */
#include "ui/browser/FavouritesToolbarButton.h"

#include "controller/AppActions.h"
#include "controller/SearchActions.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

FavouritesToolbarButton::FavouritesToolbarButton()
    : favouritesButton ("Favourites", juce::String())
{
    // The lit state comes from the filter in changeListenerCallback, so a click must not flip it
    // as well.
    favouritesButton.setClickingTogglesState (false);
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };
}

FavouritesToolbarButton::~FavouritesToolbarButton()
{
    // Still null if init() never ran.
    if (searchFilter != nullptr)
        searchFilter->removeChangeListener (this);
}

void FavouritesToolbarButton::init()
{
    favouritesButton.setEdgeIndent (3);
    resized();
    addAndMakeVisible (favouritesButton);
    // Mouse events on the button also reach this component, so mouseUp handles clicks on either.
    favouritesButton.addMouseListener (this, false);
    favouritesButton.onStateChange = [this]
    {
        if (favouritesButton.getState() == juce::Button::buttonOver)
            showHelp (helpTitle, helpText);
        else if (favouritesButton.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
    searchFilter = actions->getModel().getSearchFilterState();
    searchFilter->addChangeListener (this);
    // Takes over the filter's present state, since a broadcast comes only with a later change.
    changeListenerCallback (searchFilter);
}

void FavouritesToolbarButton::resized()
{
    favouritesButton.setBounds (0, 0, 22, 20);
}

// For example 0 gives no text, 999 gives "999" and 1000 gives the translated "1k+".
juce::String FavouritesToolbarButton::countText (int count)
{
    if (count <= 0)
        return {};
    return count >= 1000 ? juce::translate ("1k+") : juce::String (count);
}

void FavouritesToolbarButton::paint (juce::Graphics& g)
{
    if (favouriteCount <= 0)
        return;
    g.setColour (juce::Colour (countColour));
    g.setFont ((*fonts)[EmbeddedFonts::signikaBold].withHeight (10.5f));
    g.drawSingleLineText (countText (favouriteCount), 18, getHeight() - 2);
}

void FavouritesToolbarButton::mouseEnter (const juce::MouseEvent&)
{
    showHelp (helpTitle, helpText);
}

void FavouritesToolbarButton::mouseUp (const juce::MouseEvent& e)
{
    if (actions == nullptr || ! isEnabled())
        return;
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (! parent->isEnabled())
            return;

    if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu menu;
        menu.addItem (clearFavouritesId, juce::translate ("Clear favorites"));
        // The menu's loop lets the host close the editor, and the instance
        // with it: a choice made then clears nothing.
        const juce::Component::SafePointer<FavouritesToolbarButton> self (this);
        const auto choice = showMenu (menu);
        // self is tested first: if the component is gone, reading actions would touch freed
        // memory.
        if (self != nullptr && choice == clearFavouritesId && actions != nullptr)
            actions->getSearchActions().clearFavourites();
        return;
    }
    actions->getSearchActions().toggleShowFavourites();
}

// Without favourites the button lets the mouse through, so the tooltip is set on this component.
// With favourites the button takes the mouse and carries the text, and the outer one is emptied.
void FavouritesToolbarButton::updateTooltips()
{
    if (searchFilter->anyFavouritesInLibrary.get())
    {
        setTooltip ({});
        favouritesButton.setTooltip (juce::translate (searchFilter->onlyShowFavouriteSounds.get() ? "Hide favorite samples"
                                                                                                  : "Show favorite samples"));
    }
    else
    {
        setTooltip (juce::translate ("No favorite samples chosen yet"));
    }
}

void FavouritesToolbarButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateTooltips();
    // No notification, so copying the state does not count as a click.
    favouritesButton.setToggleState (searchFilter->onlyShowFavouriteSounds.get(), juce::dontSendNotification);
    const bool any = searchFilter->anyFavouritesInLibrary.get();
    favouritesButton.setEnabled (any);
    favouritesButton.setInterceptsMouseClicks (any, true);
    favouriteCount = searchFilter->favouriteCount.get();
    repaint();
}

} // namespace vexa
