/*
 * Arranges the browser's views and keeps the arrangement in step with the shared state. init()
 * wires up the children and starts the listening; after that a change of selection, layout or
 * account first sets which views are visible and then runs resized(). That collects the state into
 * Inputs, lets the pure function layout() work out the rectangles and applies them. The sample
 * area's height is shared by init(), dragging and resized(), which may lower it.
 */
#include "ui/browser/RightPanelView.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SharedUserAccountState.h"
#include "state/VexaModel.h"
#include "ui/browser/LibraryTableView.h"
#include "ui/browser/SampleListToolbar.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

RightPanelView::RightPanelView()
    : attributeFilter (std::make_unique<ActionComponent>()),
      table (std::make_unique<LibraryTableView>()),
      sampleView (std::make_unique<ActionComponent>()),
      multiselectView (std::make_unique<ActionComponent>()),
      toolbar (std::make_unique<SampleListToolbar>()),
      productInfoView (std::make_unique<ActionComponent>())
{
}

RightPanelView::~RightPanelView()
{
    // Both pointers are set in init(), so a panel destroyed without it has nothing to unregister
    // from.
    if (multiSelection != nullptr)
        multiSelection->removeChangeListener (this);
    if (layoutState != nullptr)
        layoutState->removeChangeListener (this);
    productShown.removeListener (this);
    account->removeChangeListener (this);
    resizeHandle.removeMouseListener (this);

    // Children go in the reverse order of their making.
    removeAllChildren();
    productInfoView.reset();
    toolbar.reset();
    multiselectView.reset();
    sampleView.reset();
    table.reset();
    attributeFilter.reset();
}

void RightPanelView::setSampleView (std::unique_ptr<ActionComponent> view)
{
    // Null actions mean that init() has not run. A view put in later would miss being named,
    // initialised and added as a child.
    jassert (actions == nullptr);
    sampleView = std::move (view);
}

void RightPanelView::setMultiselectView (std::unique_ptr<ActionComponent> view)
{
    jassert (actions == nullptr);
    multiselectView = std::move (view);
}

void RightPanelView::setAttributeFilter (std::unique_ptr<ActionComponent> view)
{
    jassert (actions == nullptr);
    attributeFilter = std::move (view);
}

void RightPanelView::setProductInfoView (std::unique_ptr<ActionComponent> view)
{
    jassert (actions == nullptr);
    productInfoView = std::move (view);
}

void RightPanelView::init()
{
    setName ("RightPanelView");
    attributeFilter->setName ("Attribute Filter");
    table->setName ("Library Table View");
    sampleView->setName ("Sample View");
    multiselectView->setName ("Multiselect View");

    // The command chain runs from the multi-selection's view on to the selected sample's.
    multiselectView->nextCommandTarget = dynamic_cast<juce::ApplicationCommandTarget*> (sampleView.get());

    for (auto* child : std::initializer_list<ActionComponent*> { attributeFilter.get(), table.get(), sampleView.get(),
                                                                 multiselectView.get(), toolbar.get(),
                                                                 productInfoView.get(), &resizeHandle })
        setActionsAndInit (*child, actions);

    addAndMakeVisible (*attributeFilter);
    addAndMakeVisible (*table);
    addAndMakeVisible (*sampleView);
    // This view and the product info start hidden; the update calls at the end of init() decide
    // whether they show.
    addChildComponent (*multiselectView);
    addAndMakeVisible (*toolbar);
    addChildComponent (*productInfoView);
    addAndMakeVisible (resizeHandle);

    // The true also brings in events from components nested in the handle, which the mouse methods
    // accept through isParentOf().
    resizeHandle.addMouseListener (this, true);

    layoutState = actions->getModel().getLayoutState();
    const auto sizeClass = (int) layoutState->sampleInfoAreaSize.get();
    // Size class 2 gives 171 px; a value outside the table leaves the height as it is.
    if (sizeClass >= 0 && sizeClass < (int) std::size (sizeClassHeights))
        sampleAreaHeight = sizeClassHeights[sizeClass];

    // Built: the table tells the filter bar where its columns are.
    table->onColumnsAligned = [this] (const LibraryTableView::ColumnWidths& widths, int scroll)
    {
        if (onColumnsAligned != nullptr)
            onColumnsAligned (widths, scroll);
    };

    multiSelection = actions->getModel().getMultipleSelectionModel();
    multiSelection->addChangeListener (this);
    layoutState->addChangeListener (this);
    // Sharing the property's own value source makes valueChanged() fire for this one setting,
    // while the change listener hears of the layout state as a whole.
    productShown.referTo (layoutState->showProductInfo.getPropertyAsValue());
    productShown.addListener (this);
    account->addChangeListener (this);
    updateProductInfo();
    updateSampleViews();
}

bool RightPanelView::hasMultiSelection() const
{
    return multiSelection != nullptr && ! multiSelection->isEmpty();
}

juce::Rectangle<int> RightPanelView::cornerArea (bool productShown) const
{
    return { getWidth() - cornerWidth, productShown ? productInfoHeight : 0, cornerWidth, cornerHeight };
}

void RightPanelView::paint (juce::Graphics& g)
{
    g.fillAll (findColour (VexaLookAndFeel::rightPanelBackgroundColourId));
    g.setColour (findColour (VexaLookAndFeel::filterBarColourId));
    g.fillRect (cornerArea (layoutState != nullptr && layoutState->showProductInfo.get()));
}

// Works from the top down: height is what is still free and top is where it starts. For 1000 x 800
// with the left panel open, no product info and a sample area of 171, the filter bar takes 38 and
// the playback bar 48, leaving 714. The sample area then starts at 38 + 714 - 171 = 581, and the
// table gets 963 x 543 beside a 37 px toolbar.
RightPanelView::Areas RightPanelView::layout (const Inputs& in)
{
    Areas areas;
    const int width = in.width;
    int height = in.height;
    int top = 0;

    if (in.productInfoVisible)
    {
        const auto info = juce::jmin (height, productInfoHeight);
        areas.productInfo = { 0, 0, width, info };
        height -= info;
        top += info;
    }

    const int leftInset = juce::jmin (in.leftPanelOpen ? 0 : closedLeftInset, juce::jmax (0, width));
    const int filter = juce::jmin (height, filterBarHeight);
    areas.attributeFilter = { leftInset, top, width - juce::jmin (width, toolbarWidth) - leftInset, filter };
    height -= filter;
    top += filter;

    // Only height shrinks, not top, so the room stays free at the bottom.
    height -= juce::jmin (height, playbackBarRoom);
    // The share is taken before the sample area is subtracted: 714 px free allow 428.
    areas.maximumSampleAreaHeight = (int) (height * maximumSampleAreaShare);
    areas.sampleAreaHeight = juce::jmin (in.sampleAreaHeight, areas.maximumSampleAreaHeight);

    if (in.showSampleInfo)
    {
        // The multi-selection's height is fixed and skips the share limit; just the free height
        // caps it.
        auto sample = in.multiSelection ? multiSelectionHeight : areas.sampleAreaHeight;
        sample = juce::jmin (sample, height);
        // The extra 4 px reach down into the playback bar's room and are not taken from the table.
        areas.sampleArea = { 0, top + height - sample, juce::jmax (width, 0), juce::jmax (sample + sampleAreaOverlap, 0) };
        height -= sample;
    }
    else
    {
        // With no sample info, height is not reduced, so the table fills this same rectangle while
        // updateSampleViews() keeps the sample views hidden.
        areas.sampleArea = { 0, top, width, height };
    }

    areas.resizeHandle = { 0, areas.sampleArea.getY(), width, SampleViewResizeHandle::height };
    // A free height of 219 gives the 62 px toolbar, 220 the 37 px one. The filter bar above leaves
    // out 37 in both cases.
    const int tools = juce::jmin (height < wideToolbarBelow ? wideToolbarWidth : toolbarWidth, width);
    areas.toolbar = { width - tools, top, tools, height };
    const int tableInset = juce::jmin (in.leftPanelOpen ? 0 : closedLeftInset, width - tools);
    areas.table = { tableInset, top, width - tools - tableInset, height };
    return areas;
}

int RightPanelView::draggedHeight (int startY, int currentHeight, int mouseY, int maximum)
{
    // The area's lower edge stays put, so moving up adds height: grabbed at 3, with a height of
    // 171 and the mouse now at -17, it becomes 191.
    const auto wanted = startY + currentHeight - mouseY;
    // The minimum is tested first and wins even over a smaller maximum; the next layout() then
    // lowers the result to fit.
    if (wanted < minimumSampleAreaHeight)
        return minimumSampleAreaHeight;
    return juce::jmin (maximum, wanted);
}

void RightPanelView::resized()
{
    Inputs in;
    in.width = getWidth();
    in.height = getHeight();
    in.productInfoVisible = productInfoView->isVisible();
    // Before init() there is no layout state, so the left panel counts as open and the sample info
    // as shown.
    in.leftPanelOpen = layoutState == nullptr || layoutState->leftPanelOpen.get();
    in.showSampleInfo = layoutState == nullptr || layoutState->showSampleInfo.get();
    in.multiSelection = hasMultiSelection();
    in.sampleAreaHeight = sampleAreaHeight;

    const auto areas = layout (in);
    maximumSampleAreaHeight = areas.maximumSampleAreaHeight;
    // The lowered height is kept, so enlarging the window again does not bring the earlier one
    // back.
    sampleAreaHeight = areas.sampleAreaHeight;

    productInfoView->setBounds (areas.productInfo);
    attributeFilter->setBounds (areas.attributeFilter);
    multiselectView->setBounds (areas.sampleArea);
    // setBounds() does not call resized() when nothing changes, so the view is told directly and
    // can still lay out its content again.
    if (sampleView->getBounds() == areas.sampleArea)
        sampleView->resized();
    else
        sampleView->setBounds (areas.sampleArea);
    resizeHandle.setBounds (areas.resizeHandle);
    toolbar->setBounds (areas.toolbar);
    table->setBounds (areas.table);
}

void RightPanelView::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &resizeHandle || resizeHandle.isParentOf (e.eventComponent))
        dragStartY = e.getEventRelativeTo (&resizeHandle).y;
}

void RightPanelView::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != &resizeHandle && ! resizeHandle.isParentOf (e.eventComponent))
        return;
    // The handle moves with every layout, so each step is relative to where it now is.
    sampleAreaHeight = draggedHeight (dragStartY, sampleAreaHeight, e.getEventRelativeTo (&resizeHandle).y,
                                      maximumSampleAreaHeight);
    resized();
}

void RightPanelView::updateSampleViews()
{
    const bool show = layoutState->showSampleInfo.get();
    const bool multi = hasMultiSelection();
    sampleView->setVisible (show && ! multi);
    resizeHandle.setVisible (show && ! multi);
    multiselectView->setVisible (show && multi);
}

void RightPanelView::updateProductInfo()
{
    productInfoView->setVisible (layoutState->showProductInfo.get() && account->isLoggedIn());
}

void RightPanelView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Visibility has to be settled before resized() below, which reads whether the product info is
    // visible.
    if (source == multiSelection)
    {
        updateSampleViews();
    }
    else if (source == layoutState)
    {
        updateProductInfo();
        updateSampleViews();
    }
    else if (source == &account.get())
    {
        updateProductInfo();
    }
    // The children draw what their bounds and visibility change; most of the
    // layout's settings (the help line, the waveform's view) move nothing here.
    resized();
}

void RightPanelView::valueChanged (juce::Value&)
{
    // The corner follows the product info's place: where it was and where it is.
    repaint (cornerArea (false));
    // paint() fills just one of the two places, so the other has to be redrawn to lose the old
    // colour.
    repaint (cornerArea (true));
}

} // namespace vexa
