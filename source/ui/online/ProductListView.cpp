/*
 * Fills the list with a heading and a row per visible pack, stacks the rows and sizes itself to
 * fit them. A rebuild destroys the old rows and makes new ones from the store's sorted products,
 * so a pointer to a row does not survive it. It ends in layoutRows, which an expanding or
 * collapsing row also calls through its parent. The layout state supplies the view mode and the
 * chosen pack, and the location filter closes the rows when its pack filter goes off; both are
 * listened to from init until destruction.
 */
#include "ui/online/ProductListView.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/LocationFilterState.h"
#include "state/VexaModel.h"
#include "ui/online/CoverView.h"
#include "ui/online/NoProducts.h"
#include "ui/online/ProductView.h"
#include "ui/online/StoreViewCommands.h"
#include "ui/online/YourPacks.h"

namespace vexa
{

namespace
{
    constexpr int gap = 6, lineEnd = 283;
} // namespace

ProductListView::ProductListView()
{
    setName ("Product List");
}

ProductListView::~ProductListView()
{
    if (layout != nullptr)
        layout->removeChangeListener (this);
    if (locationFilter != nullptr)
        locationFilter->removeChangeListener (this);
    // As the first member declared, rows would be destroyed last; clearing it here lets the rows
    // go while store and library are still held.
    rows.clear();
}

void ProductListView::init()
{
    if (actions == nullptr)
        return;
    layout = actions->getModel().getLayoutState();
    locationFilter = actions->getModel().getLocationFilterState();
    layout->addListenerAndNotify (this);
    locationFilter->addListenerAndNotify (this);
    coverMode = layout->showCoverView.get();
    lastSelectedProductId = layout->selectedProductId.get();

    // With a pack filter already active, the filtered pack's info is shown at once. A source id
    // the library cannot resolve is passed over.
    if (locationFilter->isPackFilterActive())
        if (auto source = library->getSource (locationFilter->getSelectedPackSourceId()))
            StoreViewCommands::showProductInfo (*actions, source->getProductId());
}

void ProductListView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (layout != nullptr && source == layout)
    {
        // The message does not say what changed, so the remembered mode and product id decide: a
        // layout change that touches neither leaves the rows alone.
        if (layout->showCoverView.get() != coverMode)
        {
            coverMode = layout->showCoverView.get();
            rebuild();
        }
        else if (layout->selectedProductId.get() != lastSelectedProductId)
        {
            lastSelectedProductId = layout->selectedProductId.get();
            rebuild();
        }
    }
    else if (locationFilter != nullptr && source == locationFilter && ! locationFilter->isPackFilterActive())
    {
        collapseAll();
    }
}

int ProductListView::coverSizeFor (size_t count)
{
    if (count <= 5)
        return 272;
    return count <= 12 ? 131 : 84;
}

int ProductListView::getCoverSize() const
{
    return coverSizeFor (store->getAccount().getProducts().size());
}

void ProductListView::rebuild()
{
    rows.clear();
    auto& account = store->getAccount();

    // The empty-account notice needs a settled answer: while a request is running or nobody is
    // logged in, the normal heading is used even with no packs below it.
    if (account.isLoggedIn() && ! store->isRequestingProducts() && ! account.hasProducts())
    {
        auto header = std::make_unique<NoProducts>();
        setActionsAndInit (*header, actions);
        addAndMakeVisible (*header);
        rows.push_back (std::move (header));
        layoutRows();
        return;
    }

    auto header = std::make_unique<YourPacks>();
    setActionsAndInit (*header, actions);
    addAndMakeVisible (*header);
    rows.push_back (std::move (header));

    const auto field = layout != nullptr ? layout->packSortField.get() : 0;
    const auto forwards = layout == nullptr || layout->packSortForwards.get();
    const auto products = store->getSortedProducts (field, forwards);
    const auto size = coverSizeFor (products.size());

    for (const auto& product : products)
    {
        if (product->hidden)
            continue;
        std::unique_ptr<juce::Component> row;
        if (coverMode)
            row = std::make_unique<CoverView> (actions, product, size);
        else
            row = std::make_unique<ProductView> (actions, product);
        addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }
    layoutRows();
}

void ProductListView::layoutRows()
{
    int y = 0;
    if (coverMode)
    {
        // Covers fill a line from left to right and wrap once x passes lineEnd. With rows 135
        // wide, x goes 6, 147, 288 and wraps after two; with rows 88 wide it goes 6, 100, 194, 288
        // and wraps after three.
        int x = gap, pending = 0;
        for (auto& row : rows)
        {
            if (dynamic_cast<CoverView*> (row.get()) == nullptr)
            {
                row->setTopLeftPosition (x - gap, y);
                y += row->getHeight();
                continue;
            }
            row->setTopLeftPosition (x, y);
            // A row 276 wide fills the line alone, so y moves on at once and x stays at the left
            // gap.
            if (row->getWidth() - 4 == 272)
            {
                y += gap + row->getHeight();
                continue;
            }
            x += row->getWidth() + gap;
            pending = row->getHeight() + gap;
            if (x > lineEnd)
            {
                x = gap;
                pending = 0;
                y += gap + row->getHeight();
            }
        }
        // Adds the height of a last line that never reached lineEnd; a completed line has already
        // moved y and left pending at 0.
        y += pending;
    }
    else
    {
        for (auto& row : rows)
        {
            row->setTopLeftPosition (0, y);
            y += row->getHeight();
        }
    }

    const auto* parent = getParentComponent();
    const auto parentHeight = parent != nullptr ? parent->getHeight() : 0;
    // Content taller than the parent gets the narrower width, 20 less than the full one. Without a
    // parent the height to beat is 0.
    setSize (y > parentHeight ? scrollingWidth : fullWidth, y);
    repaint();
}

void ProductListView::collapseAll()
{
    // The choice is cleared before the rows are closed. Each deselect may call layoutRows, which
    // moves rows but neither adds nor removes them, so this loop stays valid.
    if (layout != nullptr)
        layout->selectedProductId = -1;
    for (auto& row : rows)
    {
        if (auto* view = dynamic_cast<ProductView*> (row.get()))
            view->deselect();
        row->repaint();
    }
}

} // namespace vexa
