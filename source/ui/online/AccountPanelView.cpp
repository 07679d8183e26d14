/*
 * Keeps the page of bought packs in step with the login, the layout's view setting, the library's
 * busy state and the reply to a product request. init() registers for the first three, and
 * changeListenerCallback() sorts what comes in by its source. accountChanged() chooses between
 * drawing the list and asking the store for it; productsArrived() ends that wait and passes the
 * news on. awaitingProducts and listFetched carry the state between those two. actions has to be
 * set before init(), or no layout is found and the view buttons only change themselves.
 */
#include "ui/online/AccountPanelView.h"

#include "controller/AppActions.h"
#include "ui/kit/HoverHelp.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/online/StoreViewCommands.h"
#include "ui/kit/Icons.h"

namespace vexa
{

namespace
{
    constexpr juce::uint32 white = Palette::white, lightGrey = Palette::hover;
    constexpr int orderChoiceHeight = 20, toolRowHeight = 47;
} // namespace

AccountPanelView::AccountPanelView()
    : configButton ("Account Config", Icons::source ("config_icn"), "Set sample download location", juce::Colour (white),
                    juce::Colour (lightGrey)),
      listViewButton ("List View", Icons::source ("list_icn"), "List View", juce::Colour (white),
                      juce::Colour (lightGrey), IconDescription::toggleImages),
      coverViewButton ("Cover View", Icons::source ("cover_icn"), "Cover View", juce::Colour (white),
                       juce::Colour (lightGrey), IconDescription::toggleImages)
{
    setName ("Account Panel");
    scrollLookAndFeel.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (Palette::darkest));
    // A click must not flip the button by itself: the pair shows one setting and is set together,
    // by showListView() or by a layout change.
    for (auto* b : { &listViewButton, &coverViewButton })
        b->setClickingTogglesState (false);
}

AccountPanelView::~AccountPanelView()
{
    // scrollLookAndFeel is declared after viewport and so is destroyed before it; the viewport has
    // to let go of it first.
    viewport.setLookAndFeel (nullptr);
    if (listening)
    {
        store->getAccount().removeChangeListener (this);
        store->removeRequestListener (this);
        library->removeChangeListener (this);
        if (layout != nullptr)
            layout->removeChangeListener (this);
    }
    // The list is a member that the viewport does not own, hence false here and in init():
    // deleting it through the viewport would destroy it twice.
    viewport.setViewedComponent (nullptr, false);
}

void AccountPanelView::init()
{
    addAndMakeVisible (configButton);
    showHelpOnHover (configButton, *this, "Set Download Location", "Sets Vexa sample pack download location.");
    configButton.onClick = [this]
    {
        juce::PopupMenu menu;
        menu.addItem (chooseFolderItem, TRANS ("Choose download folder..."));
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&configButton),
                            [safe = juce::Component::SafePointer<AccountPanelView> (this)] (int result)
                            {
                                // The menu is asynchronous, so the view may be gone by the time an
                                // item is chosen.
                                if (safe != nullptr)
                                    safe->configMenuChosen (result);
                            });
    };

    addAndMakeVisible (refreshButton);
    showHelpOnHover (refreshButton, *this, "Refresh Online Content", "Refresh to show changes made online.");
    refreshButton.onClick = [this]
    { refresh(); };

    addAndMakeVisible (listViewButton);
    addAndMakeVisible (coverViewButton);
    showHelpOnHover (listViewButton, *this, "List or Cover View", "Displays online sample packs in either cover view or list view.");
    showHelpOnHover (coverViewButton, *this, "List or Cover View", "Displays online sample packs in either cover view or list view.");
    listViewButton.onClick = [this]
    { showListView (true); };
    coverViewButton.onClick = [this]
    { showListView (false); };

    addAndInitialise (packOrderChoice);
    packOrderChoice.onChange = [this]
    { productList.rebuild(); };

    if (actions != nullptr)
        layout = actions->getModel().getLayoutState();
    if (layout != nullptr)
        layout->addListenerAndNotify (this);
    library->addChangeListener (this);

    setActionsAndInit (productList, actions);
    viewport.setViewedComponent (&productList, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setLookAndFeel (&scrollLookAndFeel);
    addAndMakeVisible (viewport);

    store->getAccount().addChangeListener (this);
    listening = true;
    // Added hidden, and after the viewport so that it lies above the list. It has to be a child
    // before accountChanged() below, which may show it at once.
    addChildComponent (busyOverlay);
    // The present state is taken in by hand: a login or an analysis that began before this view
    // was registered sends it no further change.
    libraryChanged();
    accountChanged();
}

// Both the flag and the held products have to go, since accountChanged() asks the store only when
// neither is there.
void AccountPanelView::refresh()
{
    listFetched = false;
    store->getAccount().clearProducts();
    accountChanged();
}

void AccountPanelView::showListView (bool list)
{
    listViewButton.setToggleState (list, juce::dontSendNotification);
    coverViewButton.setToggleState (! list, juce::dontSendNotification);
    if (layout != nullptr)
        layout->showCoverView = ! list;
}

// A dismissed menu gives 0, which matches no item and does nothing.
void AccountPanelView::configMenuChosen (int itemId)
{
    if (itemId == chooseFolderItem && actions != nullptr)
        StoreViewCommands::chooseDownloadFolder (*actions);
}

// The last branch takes a source that is not the account, the layout or the library to be the
// store's reply. A listener added for another broadcaster needs its own branch before it.
void AccountPanelView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &store->getAccount())
        accountChanged();
    else if (layout != nullptr && source == layout)
    {
        listViewButton.setToggleState (! layout->showCoverView.get(), juce::dontSendNotification);
        coverViewButton.setToggleState (layout->showCoverView.get(), juce::dontSendNotification);
    }
    else if (source == &library.get())
        libraryChanged();
    else
        productsArrived();
}

// For a login without products the first call sends the request and shows the overlay. Once the
// reply is in, listFetched leads later calls to the rebuild, even when the user owns no packs.
void AccountPanelView::accountChanged()
{
    auto& account = store->getAccount();
    if (! account.isLoggedIn())
    {
        // Forgotten at logout so that the next user's list is fetched. The rows are left alone, as
        // AccountViewSelector hides the whole page.
        listFetched = false;
        return;
    }
    if (account.hasProducts() || listFetched)
    {
        productList.rebuild();
        return;
    }
    store->requestProducts();
    // Another account change can come through here before the reply does; the flag keeps the
    // registration to one per wait.
    if (! awaitingProducts)
    {
        store->addRequestListener (this);
        awaitingProducts = true;
    }
    busyOverlay.setVisible (true);
    productList.rebuild();
}

void AccountPanelView::productsArrived()
{
    store->removeRequestListener (this);
    awaitingProducts = false;
    // Set before the reply is parsed, so an account change that follows an empty list finds the
    // question already answered.
    listFetched = true;
    busyOverlay.setVisible (false);
    store->parseProductsResponse();

    if (actions != nullptr)
    {
        // The job runs the message loop: the editor, and this view with it, may close meanwhile.
        const juce::Component::SafePointer<AccountPanelView> alive (this);
        StoreViewCommands::fetchMissingProductData (*actions);
        if (alive == nullptr)
            return;
    }
    // Rebuilt only now, so that the rows are made after both the parsing and the fetch of missing
    // product data.
    productList.rebuild();
    if (actions == nullptr)
        return;
    StoreViewCommands::productsArrived (*actions);

    auto data = std::make_unique<juce::DynamicObject>();
    {
        // The account's lock is held just while the two values are copied out, not during the
        // logging call.
        auto& account = store->getAccount();
        const juce::ScopedLock sl (account.getLock());
        data->setProperty ("user", account.getUsername());
        data->setProperty ("userCount", account.getUserCount());
    }
    // The var takes over the object by reference count, which is why the unique_ptr releases it.
    actions->logUsageEvent (loginEvent, juce::var (data.release()));
}

void AccountPanelView::libraryChanged()
{
    const auto busy = library->countBusySources() > 0;
    refreshButton.setEnabled (! busy);
    refreshButton.setTooltip (TRANS (busy ? "Refresh blocked by Analysis" : "Refresh online content"));
}

// Falls back to 38 while there is no layout, which includes a resize before init().
int AccountPanelView::headerHeight() const
{
    return layout != nullptr ? layout->selectorBarHeight : 38;
}

// With a header of 38 and a size of 300 by 500, the buttons sit at y 47, the sort order at 85 and
// the list at 105 with a height of 395. At a height of 60 the sort order and the list both get
// height 0 rather than a negative one.
void AccountPanelView::resized()
{
    const auto h = getHeight(), w = getWidth();
    const auto t = juce::jmin (headerHeight(), h);
    const auto r = h - t;
    const auto rowY = headerHeight() + 9;

    configButton.setBounds (142, 13, 12, 12);
    busyOverlay.setBounds (0, t, w, r);
    refreshButton.setBounds (222, rowY, 70, 15);
    listViewButton.setBounds (12, rowY, 16, 16);
    coverViewButton.setBounds (38, rowY, 16, 16);
    packOrderChoice.setBounds (20, t + juce::jmin (r, toolRowHeight), w, juce::jmax (0, juce::jmin (r - toolRowHeight, orderChoiceHeight)));
    const auto listTop = t + toolRowHeight + orderChoiceHeight;
    viewport.setBounds (0, listTop, w, juce::jmax (0, h - listTop));
    productList.layoutRows();
}

void AccountPanelView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::dark));
    g.fillRect (2, headerHeight(), getWidth(), 37);
}

} // namespace vexa
