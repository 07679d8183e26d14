/*
 * Draws one pack's cover and loads it lazily. The constructor tries the memory cache; failing
 * that, the first paint() posts requestCover(), and coverLoaded() takes the result and repaints.
 * The selected product's id in the layout decides the outline and the dimming, and a click or
 * double click acts through actions, which may be null.
 */
#include "ui/online/CoverView.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/online/CoverCache.h"
#include "ui/online/StoreViewCommands.h"

namespace vexa
{

CoverView::CoverView (AppActions* controller, ProductPtr productToShow, int size)
    : product (std::move (productToShow)),
      coverSize (size)
{
    actions = controller;
    setName ("Cover");
    // Two pixels on each side are left for the outline: a cover of 100 makes a view of 104.
    setSize (coverSize + 4, coverSize + 4);
    busyOverlay.setBounds (getLocalBounds());
    busyOverlay.setInterceptsMouseClicks (false, false);
    addChildComponent (busyOverlay);

    const auto vendor = product->vendors.size() == 1 ? product->vendors.front().name : TRANS ("Multiple vendors");
    setTooltip (product->title + "\n" + vendor);

    // A cover decoded before (the list is rebuilt on every choice) shows at once.
    cover = loader->getCached (product->title, coverSize);
    // A cover from memory counts as requested, so paint() starts no load for it.
    requested = cover.isValid();
}

CoverView::~CoverView()
{
    request.cancel();
}

void CoverView::requestCover()
{
    requested = true;
    loading = true;
    // Only a missing cover shows the wait sign: a cached file decodes at once.
    busyOverlay.setVisible (! CoverCache::coverFile (product->title).existsAsFile());
    // The assignment cancels an earlier request. The safe pointer covers a view deleted before the
    // callback runs.
    request = loader->load (product->title, product->coverImageUrl, coverSize,
                            [safe = juce::Component::SafePointer<CoverView> (this)] (const juce::Image& image)
                            {
                                if (safe != nullptr)
                                    safe->coverLoaded (image);
                            });
}

// Also runs with an invalid image after a failed load: the wait sign goes, nothing is drawn, and
// this view does not ask again.
void CoverView::coverLoaded (const juce::Image& image)
{
    loading = false;
    cover = image;
    busyOverlay.setVisible (false);
    repaint();
}

void CoverView::mouseEnter (const juce::MouseEvent&)
{
    repaint();
    showHelp ("Sample Pack Cover", "Click to show all samples in this sample pack.");
}

void CoverView::mouseExit (const juce::MouseEvent&)
{
    repaint();
    clearHelp();
}

void CoverView::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || actions == nullptr)
        return;
    StoreViewCommands::showProductInfo (*actions, product->id);
    // The sibling covers have to redraw too, as their outline and dimming depend on which product
    // is selected.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void CoverView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && actions != nullptr)
        actions->getModel().getLayoutState()->setShowCoverView (false);
}

void CoverView::paint (juce::Graphics& g)
{
    // Covers are fetched as they first come into sight, not all at once.
    if (! requested)
    {
        // Set before the call is posted, so that further paints before it runs do not post
        // another. The load itself stays out of paint() because it changes a child's visibility.
        requested = loading = true;
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<CoverView> (this)]
                                         {
                                             if (safe != nullptr)
                                                 safe->requestCover(); });
    }

    const auto selectedId = actions != nullptr ? actions->getModel().getLayoutState()->selectedProductId.get() : 0;
    const auto outline = getLocalBounds().reduced (1).toFloat();
    auto opacity = 1.0f;
    if (product->id == selectedId)
    {
        g.setColour (juce::Colours::white);
        g.drawRect (outline, 1.0f);
    }
    else
    {
        if (isMouseOver (true))
        {
            g.setColour (juce::Colour (Palette::grey99));
            g.drawRect (outline, 1.0f);
        }
        // An id of 0 means no selection, and all covers are drawn in full. With product 7
        // selected, 7 keeps full opacity and the others drop to 0.6.
        opacity = selectedId != 0 ? 0.6f : 1.0f;
    }
    if (cover.isValid())
    {
        g.setOpacity (opacity);
        // The square is filled whatever the image's shape, so a cover of 100 by 50 is stretched to
        // twice its height.
        g.drawImage (cover, getLocalBounds().reduced (2).toFloat(), juce::RectanglePlacement::stretchToFit);
    }
}

} // namespace vexa
