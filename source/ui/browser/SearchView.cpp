/*
 * Lays out the search bar, hooks up its children and keeps them in step with the shared state.
 * init needs the controller: it wires the clear clicks to the search actions, then subscribes to
 * the library and to the filter and selection models. Changes come back through one callback,
 * which sorts them by source: the library decides whether the field can be used, the others
 * whether there is a search to clear. The destructor undoes the subscriptions.
 */
#include "ui/browser/SearchView.h"

#include "controller/AppActions.h"
#include "state/LocationFilterState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"

namespace vexa
{

SearchView::SearchView()
{
    auto newCross = std::make_unique<XButton> (juce::Colour (Palette::white), juce::Colour (Palette::hover));
    newCross->highlightWithParent = true;
    newCross->setTooltip (TRANS ("Clear all current search parameters"));
    // Taken before the move below leaves newCross empty; clearArea owns the button from then on.
    cross = newCross.get();
    cross->onStateChange = [this]
    {
        if (cross->getState() == juce::Button::buttonOver)
            showHelp ("Clear Search", "Start over with a new search by clearing all filters. Cannot be undone. "
                                      "Does not clear sample multi-selection.");
        else if (cross->getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
    clearArea.setButton (std::move (newCross));
    cross->setBounds (1, 1, 7, 7);
}

SearchView::~SearchView()
{
    library->removeChangeListener (this);
    if (searchFilter != nullptr)
        searchFilter->removeChangeListener (this);
    if (locationFilter != nullptr)
        locationFilter->removeChangeListener (this);
    if (multiSelection != nullptr)
        multiSelection->removeChangeListener (this);
}

void SearchView::init()
{
    setName ("Search View");
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (logo);
    addAndMakeVisible (magnifyingGlass);
    addAndInitialise (clearArea);
    // The area and the cross inside it do the same, so a click that just misses the 7 by 7 cross
    // still clears.
    clearArea.onClick = [this] (const juce::MouseEvent&)
    { actions->getSearchActions().clearSearch (false); };
    cross->onClick = [this]
    { actions->getSearchActions().clearSearch (false); };
    addAndInitialise (savedSearches);
    // Comes after the saved searches to lie in front of them: their area starts at x 45 and runs
    // on under the field, which starts at x 63.
    addAndInitialise (searchField);

    auto& model = actions->getModel();
    searchFilter = model.getSearchFilterState();
    locationFilter = model.getLocationFilterState();
    multiSelection = model.getMultipleSelectionModel();
    library->addChangeListener (this);
    for (juce::ChangeBroadcaster* source : { (juce::ChangeBroadcaster*) searchFilter, (juce::ChangeBroadcaster*) locationFilter,
                                             (juce::ChangeBroadcaster*) multiSelection })
        if (source != nullptr)
            source->addChangeListener (this);
    // Subscribing reports nothing by itself, so the first state is fetched by hand.
    updateLibraryState();
    updateClearArea();
}

void SearchView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::darker));
    g.fillRect (0, 0, getWidth(), barHeight);
    g.setColour (juce::Colour (Palette::accent));
    // The accent line takes the last 4 of the bar's 54 pixels, so it has to move if barHeight
    // changes.
    g.fillRect (0, 50, getWidth(), 4);
}

void SearchView::resized()
{
    magnifyingGlass.setBounds (left - 49, top + 2, 38, 25);
    clearArea.setBounds (left - 19, top + 1, 10, 10);
    savedSearches.setBounds (left - 18, top + 16, 300, juce::jmax (0, getHeight() - top));
    // The field gets the height it asks for, but no more than is left below top. The jmax calls
    // keep sizes from going negative in a small window: a width of 200 would otherwise give the
    // field -62.
    const auto fieldHeight = juce::jmin (searchField.getReservedHeight(), juce::jmax (0, getHeight() - top));
    searchField.setBounds (left, top, juce::jmax (0, getWidth() - 262), fieldHeight);
    logo.setBounds (getWidth() - 110, 4, 120, 42);
}

void SearchView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &library.get())
        updateLibraryState();
    else
        updateClearArea();
}

void SearchView::updateLibraryState()
{
    const auto anySource = ! library->getSources().empty();
    // Both parts are touched only when the answer differs, so a library change that leaves it with
    // sources, or still without any, repaints nothing here.
    if (magnifyingGlass.isHighlighted() != anySource)
        magnifyingGlass.setHighlight (anySource);
    if (searchField.isEnabled() != anySource)
    {
        searchField.setEnabled (anySource);
        searchField.setAlpha (anySource ? 1.0f : 0.32f);
        searchField.repaint();
    }
}

void SearchView::updateClearArea()
{
    if (actions != nullptr)
        clearArea.setEnabled (actions->getModel().isSearchActive());
}

} // namespace vexa
