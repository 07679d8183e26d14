#pragma once

#include "ui/browser/SampleViewResizeHandle.h"
#include "ui/kit/ActionComponent.h"

#include <array>
#include <functional>
#include <memory>

namespace vexa
{

class LayoutState;
class LibraryTableView;
class MultipleSelectionModel;
class SampleListToolbar;
class SharedUserAccountState;

// The browser on the right: from the top the pack information (for a store
// pack), the attribute filter bar, the sample table with its toolbar at the
// right edge, and the selected sample's view (or the multi-selection's) with
// a resize handle on its top edge. Keeps 48 px at the bottom for the playback
// bar. Views built elsewhere take their slots through the setters, before
// init(). Message thread.
class RightPanelView : public ActionComponent,
                       public juce::ChangeListener,
                       private juce::Value::Listener
{
public:
    RightPanelView();
    ~RightPanelView() override;

    // Slots for views other parts of the interface build; each must be set
    // before init(). Until then a slot holds an empty view.
    void setSampleView (std::unique_ptr<ActionComponent> view);
    void setMultiselectView (std::unique_ptr<ActionComponent> view);
    void setAttributeFilter (std::unique_ptr<ActionComponent> view);
    void setProductInfoView (std::unique_ptr<ActionComponent> view);

    // Where the table's columns are (multi-select, marker, favourite, Name,
    // Type, Key, BPM, Tags, Length, File Size, Date Added, status) and its
    // horizontal scroll: for the attribute filter bar to line up with.
    std::function<void (const std::array<int, 12>& widths, int scroll)> onColumnsAligned;

    void init() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    ActionComponent& getSampleView() noexcept { return *sampleView; }
    ActionComponent& getMultiselectView() noexcept { return *multiselectView; }
    ActionComponent& getAttributeFilter() noexcept { return *attributeFilter; }
    ActionComponent& getProductInfoView() noexcept { return *productInfoView; }
    LibraryTableView& getTable() noexcept { return *table; }
    SampleListToolbar& getToolbar() noexcept { return *toolbar; }
    SampleViewResizeHandle& getResizeHandle() noexcept { return resizeHandle; }
    int getSampleAreaHeight() const noexcept { return sampleAreaHeight; }
    int getMaximumSampleAreaHeight() const noexcept { return maximumSampleAreaHeight; }

    struct Inputs
    {
        int width = 0, height = 0;
        bool productInfoVisible = false, leftPanelOpen = true, showSampleInfo = true, multiSelection = false;
        int sampleAreaHeight = 0;
    };
    struct Areas
    {
        juce::Rectangle<int> productInfo, attributeFilter, sampleArea, resizeHandle, toolbar, table;
        int maximumSampleAreaHeight = 0;
        // The stored height, lowered when it no longer fits.
        int sampleAreaHeight = 0;
    };
    static Areas layout (const Inputs& inputs);
    // The height a handle drag asks for, from where it started.
    static int draggedHeight (int dragStartY, int sampleAreaHeight, int mouseY, int maximum);

    static constexpr int productInfoHeight = 101;
    static constexpr int filterBarHeight = 38;
    static constexpr int playbackBarRoom = 48;
    static constexpr int closedLeftInset = 9;
    static constexpr int toolbarWidth = 37;
    static constexpr int wideToolbarWidth = 62;
    static constexpr int wideToolbarBelow = 220;
    static constexpr int multiSelectionHeight = 171;
    static constexpr int minimumSampleAreaHeight = 94;
    static constexpr int sampleAreaOverlap = 4;
    static constexpr double maximumSampleAreaShare = 0.6;
    static constexpr int cornerWidth = 50;
    static constexpr int cornerHeight = 38;
    // sampleInfoAreaSize 0 to 3.
    static constexpr int sizeClassHeights[] = { 94, 138, 171, 225 };

private:
    void updateSampleViews();
    void updateProductInfo();
    bool hasMultiSelection() const;
    void valueChanged (juce::Value&) override;
    // The filter bar's colour in the top right corner, under the product info when it shows.
    juce::Rectangle<int> cornerArea (bool productShown) const;

    std::unique_ptr<ActionComponent> attributeFilter;
    std::unique_ptr<LibraryTableView> table;
    std::unique_ptr<ActionComponent> sampleView;
    std::unique_ptr<ActionComponent> multiselectView;
    std::unique_ptr<SampleListToolbar> toolbar;
    std::unique_ptr<ActionComponent> productInfoView;
    juce::SharedResourcePointer<SharedUserAccountState> account;
    SampleViewResizeHandle resizeHandle;
    int sampleAreaHeight = 0;
    int maximumSampleAreaHeight = 0;
    int dragStartY = 0;

    LayoutState* layoutState = nullptr;
    // The one layout setting the panel's own drawing follows.
    juce::Value productShown;
    MultipleSelectionModel* multiSelection = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightPanelView)
};

} // namespace vexa
