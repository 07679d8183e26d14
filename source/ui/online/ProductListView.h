#pragma once

#include "online/StoreAccount.h"
#include "state/LibraryState.h"
#include "ui/kit/ActionComponent.h"

#include <memory>
#include <vector>

namespace vexa
{

class LayoutState;
class LocationFilterState;

// The account page's scrolling list of purchased packs: a heading, then one
// row per listed pack, as text rows (ProductView) or a grid of covers
// (CoverView) by the layout's showCoverView, in the layout's pack order.
// Rebuilt when the products, the view mode, the chosen pack or the order
// change. Message thread.
class ProductListView : public ActionComponent,
                        public juce::ChangeListener
{
public:
    ProductListView();
    ~ProductListView() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void rebuild();
    void layoutRows();
    void collapseAll();
    int getCoverSize() const;
    static int coverSizeFor (size_t productCount);

    static constexpr int fullWidth = 303, scrollingWidth = 283;

    // Read by tests and the screenshots.
    const std::vector<std::unique_ptr<juce::Component>>& getRows() const noexcept { return rows; }
    bool isCoverMode() const noexcept { return coverMode; }

private:
    std::vector<std::unique_ptr<juce::Component>> rows;
    juce::SharedResourcePointer<StoreAccount> store;
    juce::SharedResourcePointer<LibraryState> library;
    LayoutState* layout = nullptr;
    LocationFilterState* locationFilter = nullptr;
    bool coverMode = false;
    juce::int64 lastSelectedProductId = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductListView)
};

} // namespace vexa
