/*
 * Shows one pack of the account, with its cover, vendor, genres and two download buttons, and
 * keeps them in step with the layout, the account, the downloads and the pack's local source.
 * changeListenerCallback() sets the button states and, when the layout selects another pack, calls
 * showProduct(), which fills the panel and moves the source listener. Covers that are not cached
 * arrive later through coverLoaded(). productId is the shared key: the buttons, the vendor click
 * and the source lookup all use it when they run, so they follow the pack shown.
 */
#include "ui/online/ProductInfoView.h"

#include "controller/AppActions.h"
#include "online/WebPageOpener.h"
#include "state/FileSource.h"
#include "state/LayoutState.h"
#include "state/SourceStatus.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/online/CoverCache.h"
#include "ui/online/StoreViewCommands.h"

namespace vexa
{

namespace
{
    constexpr int coverX = 13, coverSide = 75, labelX = 123, linksY = 41, buttonsY = 76;
} // namespace

ProductInfoView::ProductInfoView()
{
    setName ("Product Info");
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };
    panelOverlay.background = juce::Colour (background);
}

// The cover request is cancelled first so that no image is delivered to a view being taken down.
// The other listeners exist only if init() ran, and the layout only if there were actions.
ProductInfoView::~ProductInfoView()
{
    coverRequest.cancel();
    if (listening)
    {
        if (layout != nullptr)
            layout->removeChangeListener (this);
        store->getAccount().getAccount().removeChangeListener (this);
        store->getAccount().removeRequestListener (this);
        store->getDownloads().removeTaskListener (this);
    }
    // The source is held weakly and may already be gone, in which case nothing is left to remove.
    if (auto source = shownSource.lock())
        source->removeChangeListener (this);
    labelTitle.removeMouseListener (this);
}

void ProductInfoView::init()
{
    if (actions != nullptr)
    {
        layout = actions->getModel().getLayoutState();
        layout->addListenerAndNotify (this);
    }
    store->getAccount().getAccount().addChangeListener (this);
    store->getAccount().addRequestListener (this);
    store->getDownloads().addTaskListener (this);
    listening = true;

    labelTitle.setTopLeftPosition (labelX, linksY);
    labelTitle.selected = labelTitle.underline = true;
    labelTitle.addMouseListener (this, true);
    addChildComponent (labelTitle);

    allSamplesButton.actions = zipButton.actions = actions;
    allSamplesButton.setHelpText ("Download All Samples",
                                  "Download all samples in this pack to your specified download location. A local "
                                  "sample library will automatically be added/updated in the libraries panel.");
    allSamplesButton.setTooltip (TRANS ("Download all samples in this pack."));
    // productId is read at the click, so this handler, set once, serves each pack shown later.
    allSamplesButton.onClick = [this]
    {
        if (actions != nullptr)
            StoreViewCommands::downloadAllSamples (*actions, productId);
    };
    zipButton.setHelpText ("Download Zip", "Download and extract all content for this pack (samples, MIDI, session "
                                           "templates, etc) to your specified download location. A local sample "
                                           "library (for samples only) will automatically be added/updated to the "
                                           "libraries panel.");
    zipButton.setTooltip (TRANS ("Download all content for this pack as a zip."));
    zipButton.onClick = [this]
    {
        if (actions != nullptr)
            StoreViewCommands::downloadSamplePackZip (*actions, productId);
    };
    for (auto* button : { &allSamplesButton, &zipButton })
    {
        button->onSecondaryClick = [this, button]
        {
            juce::PopupMenu menu;
            menu.addItem (chooseFolderItem, TRANS ("Choose download folder..."));
            // The menu is asynchronous and this view may be deleted while it is open; the safe
            // pointer then turns the answer into nothing.
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                                [safe = juce::Component::SafePointer<ProductInfoView> (this)] (int result)
                                {
                                    if (safe != nullptr)
                                        safe->folderMenuChosen (result);
                                });
        };
        addAndMakeVisible (*button);
    }

    addAndMakeVisible (panelOverlay);
    closeButton.onClick = [this]
    {
        if (actions != nullptr)
            StoreViewCommands::hideProductInfo (*actions);
    };
    addAndMakeVisible (closeButton);
    coverOverlay.setBounds (coverX, coverX, coverSide, coverSide);
    addChildComponent (coverOverlay);
    // Put in front of everything added above, so it covers the panel, close button included, until
    // showProduct() hides it.
    panelOverlay.toFront (false);
    changeListenerCallback (nullptr);
}

void ProductInfoView::folderMenuChosen (int itemId)
{
    if (itemId == chooseFolderItem && actions != nullptr)
        StoreViewCommands::chooseDownloadFolder (*actions);
}

// Searches the list from the start and returns null for an id the account does not hold. The
// shared pointer keeps the product alive for the caller even if the list is replaced.
std::shared_ptr<Product> ProductInfoView::findProduct (juce::int64 id) const
{
    for (auto& product : store->getAccount().getAccount().getProducts())
        if (product->id == id)
            return product;
    return nullptr;
}

void ProductInfoView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto& downloads = store->getDownloads();
    const auto zipBusy = downloads.isProductBusy (productId);
    const auto allBusy = productId == downloads.getDownloadAllProductId();
    // Either download of this pack disables both buttons, while the busy sign appears only on the
    // one that is running.
    for (auto* button : { &allSamplesButton, &zipButton })
        button->setEnabled (! (zipBusy || allBusy));
    allSamplesButton.setBusy (allBusy);
    zipButton.setBusy (zipBusy);

    // Waits until the account has products. Showing a pack earlier would store its id without
    // finding it, and as the ids then matched, the panel would not be filled when the list
    // arrived.
    if (layout != nullptr && layout->showProductInfo.get() && layout->selectedProductId.get() != productId
        && store->getAccount().getAccount().hasProducts())
        showProduct (layout->selectedProductId.get());

    updateAllSamplesButton();
}

// Drops the former pack's source listener first, then takes over the id even when the account has
// no such pack. All further content is replaced only if the pack is found.
void ProductInfoView::showProduct (juce::int64 id)
{
    listenToSource (nullptr);
    panelOverlay.setVisible (false);
    productId = id;

    // A pack not in the account's list moves the buttons to it, keeping what shows.
    if (auto product = findProduct (id))
    {
        title = product->title;
        // Asks for 150 pixels for a cover drawn at 75, which keeps it sharp on a display with
        // double scaling.
        cover = loader->getCached (title, coverSide * 2);
        // Cancelled even when the new cover is cached, since a late reply for the former pack
        // would replace it.
        coverRequest.cancel();
        if (! cover.isValid())
        {
            // The overlay appears only if the cover has no file on disk yet; an existing file is
            // loaded without it.
            coverOverlay.setVisible (! CoverCache::coverFile (title).existsAsFile());
            coverRequest = loader->load (title, product->coverImageUrl, coverSide * 2,
                                         [safe = juce::Component::SafePointer<ProductInfoView> (this)] (const juce::Image& image)
                                         {
                                             if (safe != nullptr)
                                                 safe->coverLoaded (image);
                                         });
        }
        else
        {
            coverOverlay.setVisible (false);
        }

        const auto host = StoreViewCommands::storeHostName();
        // Any number of vendors other than one gives the general text; mouseUp() then offers the
        // choice.
        const auto vendor = product->vendors.size() == 1 ? product->vendors.front().name : TRANS ("Multiple vendors");
        labelTitle.maxWidth = getWidth() - 170;
        labelTitle.setText (vendor);
        setTooltip (title + "\n" + vendor);
        setActionsAndInit (labelTitle, actions);
        labelTitle.setHelpText ("Sample Production Label",
                                "Sample production label for this pack. Click to see more by this label on " + host + ".");
        labelTitle.setTooltip (TRANS ("Sample production label"));
        labelTitle.setVisible (true);

        // Destroying the old titles also removes them from this component, as a JUCE component
        // leaves its parent when deleted.
        genreTitles.clear();
        // Each genre may use what the label and the genres before it have left. At 500 wide with a
        // label of 80 there are 250; a first genre of 60 leaves 190 for the next. Once the room is
        // used up the maximum is 0.
        auto room = getWidth() - labelTitle.getWidth() - 170;
        for (const auto& genre : product->genres)
        {
            auto view = std::make_unique<ProductInfoGenre> (genre.url);
            view->maxWidth = juce::jmax (0, room);
            view->selected = view->underline = true;
            view->setText (genre.name);
            room -= view->getWidth();
            setActionsAndInit (*view, actions);
            view->setHelpText ("Sample Pack Genre",
                               "Genre for this sample pack. Click to see other packs in this genre on " + host + ".");
            view->setTooltip (TRANS ("Sample pack genre"));
            addAndMakeVisible (*view);
            genreTitles.push_back (std::move (view));
        }
        listenToSource (library->findSourceByProductId (id));
    }
    resized();
    repaint();
}

// Listens to one source at a time, so the old one is released before the new one is stored. Null
// just stops listening. The weak reference does not keep a removed source alive.
void ProductInfoView::listenToSource (std::shared_ptr<FileSource> source)
{
    if (auto old = shownSource.lock())
        old->removeChangeListener (this);
    shownSource = source;
    if (source != nullptr)
        source->addChangeListener (this);
}

void ProductInfoView::updateAllSamplesButton()
{
    const auto source = library->findSourceByProductId (productId);
    if (source == nullptr)
        return;
    // A source with no files, or one with the FullyDownloaded bit set, has no samples left to
    // offer. resized() must follow, because the zip button's place depends on this visibility.
    allSamplesButton.setVisible (source->getFileCount() != 0
                                 && (source->getStatus() & SourceStatus::FullyDownloaded) == 0);
    resized();
    repaint();
}

// The overlay goes away whatever came back; an invalid image is simply not drawn by paint().
void ProductInfoView::coverLoaded (const juce::Image& image)
{
    cover = image;
    coverOverlay.setVisible (false);
    repaint();
}

// The label's events arrive here as well, so only those of the panel itself set this help.
void ProductInfoView::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        showHelp ("Sample Pack Info",
                  "Sample pack cover and information.  Use the download buttons to download all samples and other "
                  "contents.");
}

void ProductInfoView::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        clearHelp();
}

// Only the label reacts. One vendor opens its page at once, several open a menu, and a pack that
// is not listed or has no vendor does nothing.
void ProductInfoView::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || e.eventComponent != &labelTitle)
        return;
    const auto product = findProduct (productId);
    if (product == nullptr || product->vendors.empty())
        return;
    if (product->vendors.size() == 1)
    {
        WebPageOpener::open (product->vendors.front().url);
        return;
    }
    juce::PopupMenu menu;
    for (size_t i = 0; i < product->vendors.size(); ++i)
        menu.addItem (firstVendorItem + (int) i, product->vendors[i].name);
    // Turns the item id back into an index: firstVendorItem + 1 gives 1, the second vendor. The
    // range check ignores answers that match no vendor.
    const auto chosen = showMenu (menu) - firstVendorItem;
    if (chosen >= 0 && chosen < (int) product->vendors.size())
        WebPageOpener::open (product->vendors[(size_t) chosen].url);
}

void ProductInfoView::resized()
{
    panelOverlay.setBounds (getLocalBounds());
    // The genres follow the label in a row with gaps of 5: with a label of 80 the first starts at
    // 251, and if that is 60 wide the next starts at 316.
    auto x = labelTitle.getWidth() + 171;
    for (auto& genre : genreTitles)
    {
        genre->setTopLeftPosition (x, linksY);
        x += genre->getWidth() + 5;
    }
    allSamplesButton.setBounds (105, buttonsY, 150, 15);
    // Moves to the left place when the other button is hidden, so no gap is left.
    zipButton.setBounds (allSamplesButton.isVisible() ? 294 : 105, buttonsY, 135, 15);
    // The close button shrinks with a small panel: at a height of 26 its side is 6, and below 20
    // it is 0 and not negative.
    const auto side = juce::jmax (0, juce::jmin (10, getWidth() - 20, getHeight() - 20));
    closeButton.setBounds (getWidth() - 20, 10, side, side);
}

void ProductInfoView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (background));
    // The cover is stretched to the square whatever its proportions; without a valid image the
    // background stays.
    if (cover.isValid())
        g.drawImage (cover, juce::Rectangle<float> ((float) coverX, (float) coverX, (float) coverSide, (float) coverSide),
                     juce::RectanglePlacement::stretchToFit);
    g.setColour (juce::Colours::white);
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 18.0f));
    g.drawText (title, 104, 11, getWidth() - 103, 20, juce::Justification::topLeft, true);
    g.setColour (juce::Colour (Palette::dimGrey));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f).withHeight (13.0f));
    g.drawText (TRANS ("By"), 105, linksY, 20, 20, juce::Justification::topLeft, true);
    g.drawText (TRANS ("Genre"), labelTitle.getWidth() + 132, linksY, 80, 20, juce::Justification::topLeft, true);
}

} // namespace vexa
