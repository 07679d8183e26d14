/*
 * Registers the side panel's pages in two maps keyed by id, one for the component and one for its
 * heading, and swaps them by visibility instead of creating and destroying them. init() adds the
 * pages hidden, then subscribes to the layout and requests a first change message. From there the
 * selection travels one way: the layout's leftPanelContent reaches changeListenerCallback(), which
 * hands it to showPage(). A direct showPage() with a registered id leaves the layout's value as it
 * was.
 */
#include "ui/sidepanel/LeftPanelContentSelector.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"

namespace vexa
{

LeftPanelContentSelector::LeftPanelContentSelector() = default;

LeftPanelContentSelector::~LeftPanelContentSelector()
{
    if (layout != nullptr)
        layout->removeChangeListener (this);
}

void LeftPanelContentSelector::init()
{
    setName ("Left Panel Content Selector");
    addAndInitialise (header);

    addPage (tagsPage, tagsView, true, "TAGS");
    addPage (settingsPage, settingsView, false, "SETTINGS");
    addPage (locationsPage, locationsView, false, "LIBRARIES");
    addPage (savedSearchPage, savedSearchView, true, "SAVED SEARCHES");
    addPage (debugPage, debugView, true, "DEBUG");
    if (accountView != nullptr)
        addPage (accountPage, *accountView, false, "VEXA ACCOUNT");

    if (actions == nullptr)
        return;
    layout = actions->getModel().getLayoutState();
    layout->addChangeListener (this);
    layout->sendChangeMessage();
}

void LeftPanelContentSelector::addPage (const juce::String& id, ActionComponent& page, bool showHeader,
                                        const juce::String& title)
{
    // Returning before both inserts keeps the same ids in pages and pageInfos, which showPage()
    // relies on when it looks up the id in pageInfos alone.
    if (pages.find (id) != pages.end())
        return;
    pages.emplace (id, &page);
    pageInfos.emplace (id, PageInfo { showHeader, title });
    addAndInitialise (page);
    page.setVisible (false);
}

juce::Component* LeftPanelContentSelector::getPage (const juce::String& id) const
{
    const auto found = pages.find (id);
    return found != pages.end() ? found->second : nullptr;
}

void LeftPanelContentSelector::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showPage (layout->leftPanelContent.get());
}

void LeftPanelContentSelector::showPage (const juce::String& id)
{
    // An id never registered (the empty one included) is never taken as shown.
    if (id == currentPage && pageInfos.find (id) != pageInfos.end())
        return;
    currentPage = id;

    for (auto& [pageId, page] : pages)
        page->setVisible (pageId == id);

    const auto info = pageInfos.find (id);
    if (info == pageInfos.end())
    {
        // The change message this sends shows the tags page.
        if (layout != nullptr)
            layout->leftPanelContent.setValue (tagsPage, layout->getUndoManager());
    }
    else
    {
        header.setVisible (info->second.showHeader);
        header.setTitle (info->second.title);
    }

    // Showing or hiding the heading does not lay this component out again, so the page is moved
    // below it, or up into its place, here.
    resized();
    repaint();
}

void LeftPanelContentSelector::resized()
{
    // Two pixels stay free on each side: a 300 by 600 panel with a 38-pixel heading gives the page
    // x 2, y 38 and 296 by 562.
    const auto width = juce::jmax (0, getWidth() - 4);
    auto height = juce::jmax (0, getHeight());
    auto headerHeight = 0;
    if (header.isVisible())
    {
        headerHeight = juce::jmin (height, layout != nullptr ? layout->selectorBarHeight : 38);
        header.setBounds (2, 0, width, headerHeight);
        height -= headerHeight;
    }
    for (auto& entry : pages)
        entry.second->setBounds (2, headerHeight, width, height);
}

} // namespace vexa
