#pragma once

#include "ui/sidepanel/DebugView.h"
#include "ui/kit/LeftPanelContentHeader.h"
#include "ui/sidepanel/LocationsView.h"
#include "ui/sidepanel/SavedSearchView.h"
#include "ui/sidepanel/SettingsViewSelector.h"
#include "ui/sidepanel/TagViewSelector.h"

#include <memory>
#include <unordered_map>

namespace vexa
{

class LayoutState;

// The side panel's page area: shows exactly the page named by the layout's
// leftPanelContent, with the common heading above the pages that want it.
// An id it does not know is rewritten to the tags page. Message thread.
class LeftPanelContentSelector : public ActionComponent,
                                 public juce::ChangeListener
{
public:
    LeftPanelContentSelector();
    ~LeftPanelContentSelector() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;

    // Registers a page under its id (the first registration of an id holds),
    // initialises it and adds it hidden.
    void addPage (const juce::String& id, ActionComponent& page, bool showHeader, const juce::String& title);
    void showPage (const juce::String& id);
    // The account page belongs to the store views; the editor hands it in
    // before init(), which registers it. Without one the id shows the tags page.
    void setAccountPage (std::unique_ptr<ActionComponent> page) { accountView = std::move (page); }

    const juce::String& getCurrentPage() const noexcept { return currentPage; }
    juce::Component* getPage (const juce::String& id) const;
    LeftPanelContentHeader& getHeader() noexcept { return header; }

    static constexpr const char* tagsPage = "TagsView";
    static constexpr const char* settingsPage = "SettingsView";
    static constexpr const char* locationsPage = "LocationsView";
    static constexpr const char* savedSearchPage = "SavedSearchView";
    static constexpr const char* debugPage = "DebugView";
    static constexpr const char* accountPage = "AccountView";

private:
    struct PageInfo
    {
        bool showHeader = false;
        juce::String title;
    };

    TagViewSelector tagsView;
    std::unordered_map<juce::String, ActionComponent*> pages;
    std::unordered_map<juce::String, PageInfo> pageInfos;
    LeftPanelContentHeader header;
    SettingsViewSelector settingsView;
    std::unique_ptr<ActionComponent> accountView;
    LocationsView locationsView;
    SavedSearchView savedSearchView;
    DebugView debugView;
    juce::String currentPage;
    LayoutState* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftPanelContentSelector)
};

} // namespace vexa
