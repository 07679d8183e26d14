#pragma once

#include "online/StoreAccount.h"
#include "state/LibraryState.h"
#include "ui/online/PackOrderChoice.h"
#include "ui/online/ProductListView.h"
#include "ui/kit/BusyOverlay.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/VexaLookAndFeel.h"
#include "ui/kit/RefreshButton.h"

namespace vexa
{

class LayoutState;

// The account page: the tool row (download folder, list or cover view, sort
// order, refresh), the scrolling list of the packs the user bought and a busy
// overlay while the list is fetched. Fetches the list when it sees a
// logged-in user without one, and when the reply is in brings the rest of the
// instance up to date. Message thread.
class AccountPanelView : public ActionComponent,
                         public juce::ChangeListener
{
public:
    AccountPanelView();
    ~AccountPanelView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The tool row's clicks, also reached by tests.
    void refresh();
    void showListView (bool list);
    void configMenuChosen (int itemId);

    static constexpr int loginEvent = 6;
    static constexpr int chooseFolderItem = 1000;

    // Read by tests and the screenshots.
    IconButton& getConfigButton() noexcept { return configButton; }
    IconButton& getListViewButton() noexcept { return listViewButton; }
    IconButton& getCoverViewButton() noexcept { return coverViewButton; }
    RefreshButton& getRefreshButton() noexcept { return refreshButton; }
    ProductListView& getProductList() noexcept { return productList; }
    PackOrderChoice& getPackOrderChoice() noexcept { return packOrderChoice; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    BusyOverlay& getBusyOverlay() noexcept { return busyOverlay; }

private:
    void accountChanged();
    void productsArrived();
    void libraryChanged();
    int headerHeight() const;

    IconButton configButton;
    IconButton listViewButton;
    IconButton coverViewButton;
    RefreshButton refreshButton;
    ProductListView productList;
    PackOrderChoice packOrderChoice;
    juce::Viewport viewport;
    VexaLookAndFeel scrollLookAndFeel;
    BusyOverlay busyOverlay;
    LayoutState* layout = nullptr;
    juce::SharedResourcePointer<StoreAccount> store;
    juce::SharedResourcePointer<LibraryState> library;
    bool listening = false, awaitingProducts = false;
    // A reply arrived for this login: an empty list is not asked for again
    // until a refresh or the next login.
    bool listFetched = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountPanelView)
};

} // namespace vexa
