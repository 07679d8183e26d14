// Longer than most: the sample view's cases share one started instance and
// window fixture; splitting them would repeat it.
#include "controller/Menus.h"
#include "controller/SamplerActions.h"
#include "controller/SampleEditActions.h"
#include "controller/SamplerActions.h"
#include "controller/TagActions.h"
#include "engine/HostParameters.h"
#include "engine/TimeStretchSampler.h"
#include "state/HostState.h"
#include "state/SamplerState.h"
#include "state/TagsModel.h"
#include "ui/sampleview/SampleViewFixture.h"
#include "ui/sampleview/WaveformZoom.h"
#include "ui/kit/MiniConfirmation.h"
#include "ui/support/MouseEvents.h"
#include "ui/sidepanel/TagsDropdown.h"
#include "ui/kit/AddTagButton.h"

namespace vexa
{

using namespace test;

using SampleViewInEditor = SampleViewFixture;

// Resizes one mounted panel through each size class and compares the stored class, the waveform's
// bounds and the visible widgets with a table, then samples pixels of the whole editor at the
// last, largest height.
TEST_F (SampleViewInEditor, PicksItsSizeClassFromItsHeightAndLaysOutEach)
{
    // The local reference hides the fixture's pointer of the same name. mount() has also set that
    // pointer, which select() and setHeight() read, so it has to run before them.
    auto& view = mount();
    select ("Beat One.wav");
    const auto W = view.getWidth();
    // The heights sit on both sides of each class boundary: 137/138, 170/171 and 224/225. In each
    // row the waveform's left edge plus its width is W - 22, so the right edge stays put while the
    // left one moves between 59, 36 and 0. In the large class the waveform takes the extra height:
    // 75 pixels more panel, from 225 to 300, gives 75 more waveform, from 60 to 135.
    const struct
    {
        int height;
        LayoutState::ViewSize size;
        juce::Rectangle<int> waveform;
        bool chips, favouriteAtLeft;
    } cases[] = {
        { 98, LayoutState::smallest, { 59, 48, W - 81, 42 }, false, false },
        { 137, LayoutState::smallest, { 59, 48, W - 81, 50 }, false, false },
        { 138, LayoutState::small, { 36, 43, W - 58, 50 }, false, true },
        { 170, LayoutState::small, { 36, 75, W - 58, 50 }, false, true },
        { 171, LayoutState::medium, { 36, 77, W - 58, 49 }, true, true },
        { 224, LayoutState::medium, { 36, 77, W - 58, 60 }, true, true },
        { 225, LayoutState::large, { 0, 77, W - 22, 60 }, true, false },
        { 300, LayoutState::large, { 0, 77, W - 22, 135 }, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        // This drags the resize handle, so the class below has to change as a result of the
        // panel's own resizing; nothing here sets it directly.
        setHeight (c.height);
        EXPECT_EQ (layout().sampleInfoAreaSize.get(), c.size);
        // The static rule and the state stored during the drag must agree, or the layout and the
        // remembered size would drift apart.
        EXPECT_EQ (SampleView::sizeClassFor (c.height), c.size);
        EXPECT_EQ (view.getWaveform().getBounds(), c.waveform);
        EXPECT_EQ (view.getTagChips().isVisible(), c.chips);
        EXPECT_EQ (view.getFavouriteButton().getX(), c.favouriteAtLeft ? 12 : 38);
        // The marker overlay lies exactly over the waveform, on the floating layer.
        auto* overlay = view.getMarkerOverlay();
        ASSERT_NE (overlay, nullptr);
        EXPECT_TRUE (overlay->isVisible());
        // Waveform and overlay have different parents, so their local bounds can't be compared;
        // screen coordinates give both the same origin.
        EXPECT_EQ (overlay->getScreenBounds(), view.getWaveform().getScreenBounds());
    }

    // The whole editor as the host shows it: the start flag's white line on the
    // waveform's left edge, the gradient from red to blue, grey beyond the end marker.
    ASSERT_TRUE (actions().getSamplerActions().setSampleEnd (0.75));
    // The marker change reaches the widgets through messages, so they have to be delivered before
    // the picture is taken.
    flushMessages();
    const auto shot = snapshot();
    // The snapshot is in the editor's coordinates, so the waveform's rectangle is converted to
    // them before pixels are looked up.
    const auto area = editor->getLocalArea (&view.getWaveform(), view.getWaveform().getLocalBounds());
    // At panel height 300 the waveform is 135 high, so this is 135 / 4 + 1 = 34 rows down from its
    // top.
    const auto row = area.getY() + area.getHeight() / 4 + 1;
    EXPECT_EQ (shot.getPixelAt (area.getX(), row + 10), juce::Colours::white);
    // The whole file is in view, so a fraction of the width is also a position in the file: 0.05
    // and 0.37 lie before the end marker at 0.75, and 0.9 lies after it.
    const auto hue = [&] (double fraction)
    { return shot.getPixelAt (area.getX() + juce::roundToInt (area.getWidth() * fraction), row); };
    EXPECT_GT (hue (0.05).getRed(), 200) << hue (0.05).toDisplayString (true);
    EXPECT_LT (hue (0.05).getBlue(), 160);
    // 0.37 is about halfway to the end marker, where blue is already strong but some red is still
    // required. That pins a gradual blend, not a hard switch of colour.
    EXPECT_GT (hue (0.37).getBlue(), 200) << hue (0.37).toDisplayString (true);
    EXPECT_GT (hue (0.37).getRed(), 80);
    EXPECT_EQ (hue (0.9), juce::Colour (AudioThumbnailGradient::outsideColour)) << hue (0.9).toDisplayString (true);
}

// Shows that the size class, not the exact height, survives closing the editor: a panel dragged to
// 240 comes back at 225, the lowest height of the large class, plus 4.
TEST_F (SampleViewInEditor, OpensAtTheStoredSizeAndKeepsTheSizeChosenWhenOpenedAgain)
{
    // The editor of a fresh instance: the default class, 171 pixels (and the 4 under the bar).
    const auto sampleView = [this]
    { return dynamic_cast<SampleView*> (&rightPanel().getSampleView()); };
    // The fixture's view pointer is still null here, so select() skips its wait for the thumbnail;
    // this test only looks at sizes.
    select ("Beat One.wav");
    EXPECT_EQ (layout().sampleInfoAreaSize.get(), LayoutState::medium);
    EXPECT_EQ (sampleView()->getHeight(), 171 + 4);

    // setHeight() works through this pointer. mount() is not used because it would first drag the
    // panel to 225 and hide the size it opened with.
    view = sampleView();
    setHeight (240);
    EXPECT_EQ (layout().sampleInfoAreaSize.get(), LayoutState::large);
    // The panel goes away with its editor, so the pointer is cleared before closing. The
    // sampleView lambda looks the panel up afresh on each call and so finds the new one after
    // reopening.
    view = nullptr;
    closeEditor();
    openEditor();
    flushMessages();
    // The class is read before the height so that a failure tells whether the state was lost or
    // was merely not applied to the new panel.
    EXPECT_EQ (layout().sampleInfoAreaSize.get(), LayoutState::large);
    EXPECT_EQ (sampleView()->getHeight(), 225 + 4);
}

// Drives the bubble's delay by calling the timer callback by hand, so the test needs no real
// waiting and can check the last tick before the bubble as well as the one that opens it.
TEST_F (SampleViewInEditor, ShowsThePlatformsFileNameAndTheFullPathInABubbleAfterAPause)
{
    auto& view = mount();
    select ("Beat One.wav");
    EXPECT_EQ (view.getNameLabel().getText(), "Beat One.wav");
    EXPECT_TRUE (view.isSampleShown());

    // The event names the label as its component although it is handed to the view, which is how
    // the view learns which of its parts the mouse entered.
    const juce::MouseEvent enter = eventOn (view.getNameLabel(), { 5, 5 }, {}, { 5, 5 });
    view.mouseEnter (enter);
    EXPECT_EQ (layout().helpParameter.get(), "Sample Name");
    // Runs bubbleDelayTicks - 1 ticks, one short of the delay. No messages are dispatched between
    // entering and the last tick, so the view's own timer cannot add ticks to the count.
    for (int tick = 1; tick < SampleView::bubbleDelayTicks; ++tick)
        view.timerCallback();
    EXPECT_EQ (view.getNameBubble(), nullptr);
    // This is tick number bubbleDelayTicks, the first at which the bubble may exist.
    view.timerCallback();
    auto* bubble = dynamic_cast<BubblePopover*> (view.getNameBubble());
    ASSERT_NE (bubble, nullptr);
    // The bubble is a desktop window of its own, not a child of the editor, so the editor's edges
    // don't clip it.
    EXPECT_TRUE (bubble->isOnDesktop());

    // Leaving must undo both effects of entering: the bubble and the help text.
    view.mouseExit (enter);
    EXPECT_EQ (view.getNameBubble(), nullptr);
    EXPECT_EQ (layout().helpParameter.get(), "");
}

// Plays a real file through the processor and compares the drawn play head with the sampler's
// position. Audio moves on only when the test renders blocks, and the head moves when the view's
// timer callback runs, so the two are stepped in turn.
TEST_F (SampleViewInEditor, ThePlayHeadFollowsARealPreviewAndAClickJumps)
{
    auto& view = mount();
    select ("Beat One.wav");
    auto& sampler = processor->getSampler();
    // Loading runs apart from this thread. Play is clicked only once the sampler holds the file,
    // so the later waits measure playback and not loading.
    ASSERT_TRUE (runMessageLoopUntil ([&sampler]
                                      { return sampler.isRequestedSampleReady(); },
                                      generousWaitMs));

    auto& controls = view.getPreviewControls();
    // triggerClick() posts a message instead of clicking at once; the flush on the next line is
    // what carries it out.
    controls.getPreviewButton().getPlayButton().triggerClick();
    flushMessages();
    // 0.2 s is 9600 frames, which render() covers with 19 blocks of 512, or 9728 frames.
    render (0.2);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return sampler.isNotePlaying(); },
                                      generousWaitMs));
    // Rendered faster than real time, the file's reader may lag: render until the voice moves.
    ASSERT_TRUE (renderUntil ([&]
                              { return sampler.getPlayPosition() > 0.1; },
                              0.05));
    // Called directly so that the head is placed from the position the sampler has right now,
    // whatever the real timer is doing.
    view.timerCallback();
    ASSERT_TRUE (view.getWaveform().isPlayHeadShown());
    const auto first = view.getWaveform().getPlayHeadBounds();
    // The position is a fraction of the file and the whole file is in view, so multiplying by the
    // width gives the pixel. No block is rendered between the tick and this check, so both sides
    // refer to the same moment.
    EXPECT_NEAR (first.getX(), sampler.getPlayPosition() * view.getWaveform().getWidth(), 2.0);
    ASSERT_TRUE (renderUntil ([&]
                              { return sampler.getPlayPosition() > 0.3; },
                              0.05));
    view.timerCallback();
    // Taken by value like the first bounds, so the two positions can be compared after the head
    // has moved.
    const auto second = view.getWaveform().getPlayHeadBounds();
    EXPECT_GT (second.getX(), first.getX());
    EXPECT_NEAR (second.getX(), sampler.getPlayPosition() * view.getWaveform().getWidth(), 2.0);
    // The head must stay a thin line over the full height; a wider one would cover the waveform
    // under it.
    EXPECT_LE (second.getWidth(), 3);
    EXPECT_EQ (second.getHeight(), view.getWaveform().getHeight());

    // Stop shows while playing.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return controls.getPreviewButton().isPlaying(); },
                                      generousWaitMs));
    EXPECT_TRUE (controls.getPreviewButton().getStopButton().isVisible());
    EXPECT_FALSE (controls.getPreviewButton().getPlayButton().isVisible());

    // A click without movement near the end plays from there.
    auto& waveform = view.getWaveform();
    // 9/10 of the width is position 0.9, which leaves 0.4 s of the 4 s file to play. The wait
    // below therefore renders in small steps of one block each, as 0.01 s is 480 frames.
    const juce::Point<int> at { waveform.getWidth() * 9 / 10, 20 };
    waveform.mouseDown (eventOn (waveform, at, juce::ModifierKeys::leftButtonModifier, at));
    // Released exactly where it was pressed: a vertical drag on the waveform zooms, so a click is
    // told from it by the lack of movement.
    waveform.mouseUp (eventOn (waveform, at, juce::ModifierKeys::leftButtonModifier, at));
    EXPECT_TRUE (renderUntil ([&]
                              { return sampler.getPlayPosition() > 0.85; },
                              0.01));

    // Zoomed away from the play position the head hides.
    layout().setWaveformViewRange (0.0, 0.1);
    // The voice was last seen beyond 0.85, outside the visible 0.0 to 0.1, so the head has no
    // place on screen although the preview still sounds.
    view.timerCallback();
    EXPECT_FALSE (waveform.isPlayHeadShown());

    controls.getPreviewButton().getStopButton().triggerClick();
    // The voice ends while blocks are being processed, so waiting without rendering would not see
    // it stop.
    ASSERT_TRUE (renderUntil ([&]
                              { return ! sampler.isNotePlaying(); },
                              0.05));
    // With the whole file in view again, a hidden head can only be due to the stopped preview, not
    // to the zoom tested above.
    layout().setWaveformViewRange (0.0, 1.0);
    view.timerCallback();
    EXPECT_FALSE (waveform.isPlayHeadShown());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return controls.getPreviewButton().getPlayButton().isVisible(); },
                                      generousWaitMs));
}

// Sends each zoom gesture to the waveform and reads the result from the layout state, where the
// visible range is kept as two fractions of the file. The zoom factor is one divided by the length
// of that range.
TEST_F (SampleViewInEditor, VerticalDragsWheelAndPinchZoomWithinTheLimits)
{
    auto& view = mount();
    select ("Beat One.wav");
    auto& waveform = view.getWaveform();
    const auto w = waveform.getWidth();
    const juce::Point<int> centre { w / 2, 30 };
    // The press sets the point that the drag zooms around. It is in the middle, so the visible
    // range should stay centred on 0.5.
    waveform.mouseDown (eventOn (waveform, centre, juce::ModifierKeys::leftButtonModifier, centre));
    waveform.mouseDrag (eventOn (waveform, centre.translated (0, -30), juce::ModifierKeys::leftButtonModifier, centre));
    EXPECT_NEAR (layout().getWaveformZoomFactor(), 1.5, 1.0e-9);
    EXPECT_NEAR ((layout().waveformViewStart.get() + layout().waveformViewEnd.get()) / 2.0, 0.5, 1.0e-3);

    // Far up: never past 10000; then far down: back to the whole file exactly.
    auto y = centre.y - 30;
    // y starts at 0 and ends at -12000, far outside the component. Each event moves on from the
    // one before, so the zoom gets a fresh step every time, even after it has reached its limit.
    for (int i = 0; i < 400; ++i)
        waveform.mouseDrag (eventOn (waveform, { centre.x, y -= 30 }, juce::ModifierKeys::leftButtonModifier, centre));
    EXPECT_NEAR (layout().getWaveformZoomFactor(), WaveformZoom::maxZoom, 1.0e-6);
    // The steps down are ten times as large, enough to run far past the lower limit.
    for (int i = 0; i < 2000; ++i)
        waveform.mouseDrag (eventOn (waveform, { centre.x, y += 300 }, juce::ModifierKeys::leftButtonModifier, centre));
    // Compared exactly, not within a tolerance: at factor 1 the range has to be 0 to 1 itself,
    // without rounding left over from the thousands of steps.
    EXPECT_EQ (layout().waveformViewStart.get(), 0.0);
    EXPECT_EQ (layout().waveformViewEnd.get(), 1.0);

    // The wheel zooms around the mouse; the horizontal wheel scrolls.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    // A wheel delta of 0.5 takes the factor from 1 to 1.5, so 2/3 of the file is visible. To keep
    // 0.25 under the mouse at a quarter of the width, the range starts at 0.25 - 0.25 * 2/3 =
    // 0.083 and ends at 0.75.
    waveform.mouseWheelMove (eventOn (waveform, { w / 4, 30 }, {}, { w / 4, 30 }), wheel);
    EXPECT_NEAR (layout().getWaveformZoomFactor(), 1.5, 1.0e-9);
    EXPECT_NEAR (waveform.positionAt (w / 4), 0.25, 1.0e-3);
    const auto before = layout().waveformViewStart.get();
    // The vertical part is cleared so that the next event only scrolls.
    wheel.deltaY = 0.0f;
    wheel.deltaX = -0.1f;
    waveform.mouseWheelMove (eventOn (waveform, { w / 4, 30 }, {}, { w / 4, 30 }), wheel);
    // The scroll is a share of what is visible, not of the file: 0.1 of 2/3 moves the start by
    // 0.067, from 0.083 to 0.15. A negative delta moves towards the end of the file.
    EXPECT_NEAR (layout().waveformViewStart.get() - before, 0.1 * (1.0 / 1.5), 1.0e-3);

    // A pinch over the marker overlay reaches the waveform.
    auto* overlay = view.getMarkerOverlay();
    ASSERT_NE (overlay, nullptr);
    const auto factor = layout().getWaveformZoomFactor();
    // The event names the overlay as its component but goes to the waveform. A pinch scale of 2
    // adds 1 to the factor, from 1.5 to 2.5.
    waveform.mouseMagnify (eventOn (*overlay, { w / 2, 30 }, {}, { w / 2, 30 }), 2.0f);
    EXPECT_NEAR (layout().getWaveformZoomFactor(), factor + 1.0, 1.0e-9);
    // Scale 1 means the fingers did not move apart, so the factor must stay as it is.
    waveform.mouseMagnify (eventOn (waveform, { w / 2, 30 }, {}, { w / 2, 30 }), 1.0f);
    EXPECT_NEAR (layout().getWaveformZoomFactor(), factor + 1.0, 1.0e-9);
}

// Checks each marker twice after a click: in the selected sample's state and in the stored file
// information, which must follow accepted changes and ignore refused ones.
TEST_F (SampleViewInEditor, CtrlClicksSetTheMarkersSnappedAndStored)
{
    auto& view = mount();
    selectAnalysed ("Beat One.wav"); // snapping counts from the sample's length and tempo
    auto& waveform = view.getWaveform();
    const auto w = waveform.getWidth();
    const auto id = selected().sampleId.get();
    // Reads the store afresh on each call. A missing property gives -1, which no marker position
    // between 0 and 1 can match, so an unsaved marker fails the comparison.
    const auto stored = [this, id] (const char* property)
    {
        auto info = dataService->favourites().getFileInfo (id);
        return info.count (property) > 0 ? std::stod (info[property].toStdString()) : -1.0;
    };
    // A click is a press and a release at the same x with the modifier keys held both times; the
    // left button is added to whatever keys are passed.
    const auto click = [&] (int x, juce::ModifierKeys mods)
    {
        const auto withButton = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        waveform.mouseDown (eventOn (waveform, { x, 20 }, withButton, { x, 20 }));
        waveform.mouseUp (eventOn (waveform, { x, 20 }, withButton, { x, 20 }));
    };

    // Snap off: Ctrl sets the end, Ctrl+Shift the start, where clicked.
    click (w * 3 / 4, juce::ModifierKeys::ctrlModifier);
    // A click can only hit whole pixels, so the tolerance is two pixels expressed as a fraction of
    // the file.
    EXPECT_NEAR (selected().endPoint.get(), 0.75, 2.0 / w);
    // The stored value is text that is parsed back, hence a looser tolerance than for values kept
    // in memory.
    EXPECT_NEAR (stored ("endPoint"), selected().endPoint.get(), 1.0e-4);
    click (w / 4, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (selected().startPoint.get(), 0.25, 2.0 / w);
    EXPECT_NEAR (stored ("startPoint"), selected().startPoint.get(), 1.0e-4);

    // An end left of the start is refused and not stored.
    const auto end = selected().endPoint.get();
    // w / 8 is position 0.125, left of the start at 0.25.
    click (w / 8, juce::ModifierKeys::ctrlModifier);
    // Exact equality, because a refused click must leave the old value untouched and not set a
    // corrected one.
    EXPECT_EQ (selected().endPoint.get(), end);
    EXPECT_NEAR (stored ("endPoint"), end, 1.0e-4);

    // Quarter notes at 120 BPM on a 4 s sample: the grid is 0.125 of the file from the start.
    selected().loop = false;
    // A quarter note at 120 BPM lasts 0.5 s, and 0.5 s of 4 s is 0.125.
    actions().getModel().getHostState()->setTempo (120.0);
    selected().snapSetting = SelectedSampleState::snapQuarter;
    // The real start is used, not 0.25, because the click that set it landed on a whole pixel and
    // the grid counts from there.
    const auto start = selected().startPoint.get();
    // With the start near 0.25 the grid lines are near 0.375, 0.5, 0.625 and 0.75. 0.64 is closest
    // to 0.625, the third line, which is 3 * 0.125 after the start.
    click ((int) (w * 0.64), juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (selected().endPoint.get(), start + 3 * 0.125, 1.0e-6);
    EXPECT_NEAR (stored ("endPoint"), start + 3 * 0.125, 1.0e-4);
    // Alt bypasses the snap.
    click ((int) (w * 0.64), juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
    EXPECT_NEAR (selected().endPoint.get(), 0.64, 2.0 / w);
}

// Drags the flags by sending the overlay events as if they came from a flag, and checks three
// stages: the live value during the drag, the value after release and the stored one.
TEST_F (SampleViewInEditor, DraggedFlagsMoveLiveSnapOnReleaseAndAreStored)
{
    auto& view = mount();
    selectAnalysed ("Beat One.wav");
    auto* overlay = view.getMarkerOverlay();
    ASSERT_NE (overlay, nullptr);
    auto& startFlag = overlay->getStartFlag();
    auto& endFlag = overlay->getEndFlag();
    const auto W = overlay->getWidth();
    // A freshly selected sample has its markers at the two ends of the file, so the flags touch
    // the overlay's edges.
    EXPECT_EQ (startFlag.getX(), 0);
    EXPECT_EQ (endFlag.getRight(), W);
    const auto id = selected().sampleId.get();
    const auto stored = [this, id] (const char* property)
    {
        auto info = dataService->favourites().getFileInfo (id);
        return info.count (property) > 0 ? std::stod (info[property].toStdString()) : -1.0;
    };
    // Returns the marker as it was before the release, because the release may snap it. The
    // positions are relative to the flag; a single move event is sent, so the flag's own movement
    // does not disturb them.
    const auto drag = [&] (SampleMarkerFlag& flag, int dx, juce::ModifierKeys mods)
    {
        const auto down = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        overlay->mouseDown (eventOn (flag, { 2, 10 }, down, { 2, 10 }));
        overlay->mouseDrag (eventOn (flag, { 2 + dx, 10 }, down, { 2, 10 }));
        const auto live = flag.isStartFlag() ? selected().startPoint.get() : selected().endPoint.get();
        // The button is no longer among the modifiers on release, but keys such as Alt still are,
        // and they decide whether the marker snaps.
        overlay->mouseUp (eventOn (flag, { 2 + dx, 10 }, mods, { 2, 10 }));
        flushMessages();
        return live;
    };

    selected().loop = false;
    actions().getModel().getHostState()->setTempo (120.0);
    selected().snapSetting = SelectedSampleState::snapQuarter;
    // Live: exactly where the flag is; released: on the quarter-note grid.
    const auto live = drag (startFlag, (int) (W * 0.3), {});
    EXPECT_NEAR (live, 0.3, 2.0 / W);
    // 0.3 is 2.4 grid steps of 0.125, so the nearest line is the second, at 0.25.
    EXPECT_NEAR (selected().startPoint.get(), 0.25, 1.0e-6);
    EXPECT_NEAR (stored ("startPoint"), 0.25, 1.0e-4);
    EXPECT_NEAR (startFlag.getX(), W * 0.25, 1.0);
    // The release has to clear this flag, or the state would go on saying that a drag is in
    // progress.
    EXPECT_FALSE (selected().markerDragActive);

    // Alt drops the end flag exactly (the grid counts from the start).
    drag (endFlag, -(int) (W * 0.2), juce::ModifierKeys::altModifier);
    // The nearest grid line is 0.25 + 4 * 0.125 = 0.75, so ending near 0.8 shows that Alt really
    // skipped the snap.
    EXPECT_NEAR (selected().endPoint.get(), 0.8, 2.0 / W);
    EXPECT_NEAR (stored ("endPoint"), selected().endPoint.get(), 1.0e-4);

    // Dragged past the end, the start stops just before it.
    selected().snapSetting = SelectedSampleState::snapOff;
    // Moving by the full width would put the start at 1.25, far past the end at 0.8. Snap is off
    // so that the limit itself decides the result and not a grid line.
    drag (startFlag, W, {});
    EXPECT_LT (selected().startPoint.get(), selected().endPoint.get());
    EXPECT_LE (startFlag.getRight(), endFlag.getRight());

    // Right clicks on the end flag switch it off and on, each stored.
    const auto rightClick = [&]
    { overlay->mouseUp (eventOn (endFlag, { 2, 10 }, juce::ModifierKeys::rightButtonModifier, { 2, 10 })); };
    // Only the release is sent, since that is where the overlay handles a right click.
    rightClick();
    EXPECT_FALSE (endFlag.isFlagEnabled());
    EXPECT_EQ (dataService->favourites().getFileInfo (id)["endMarkerEnabled"], "off");
    rightClick();
    EXPECT_TRUE (endFlag.isFlagEnabled());
    EXPECT_EQ (dataService->favourites().getFileInfo (id)["endMarkerEnabled"], "on");
}

// Guards the rule that the start stays before the end even when the end marker is outside the
// visible range, so the limit has to be applied to file positions and not to what is on screen.
TEST_F (SampleViewInEditor, ZoomedInAFlagNeverCrossesTheOtherMarker)
{
    auto& view = mount();
    select ("Beat One.wav");
    auto* overlay = view.getMarkerOverlay();
    ASSERT_NE (overlay, nullptr);
    ASSERT_TRUE (actions().getSamplerActions().setSampleEnd (0.3));
    // The view shows 0.5..0.6: the end marker lies left of it.
    layout().setWaveformViewRange (0.5, 0.6);
    // Lets the flags take their places for the new range before one of them is dragged.
    flushMessages();
    auto& startFlag = overlay->getStartFlag();
    const auto down = juce::ModifierKeys::leftButtonModifier;
    overlay->mouseDown (eventOn (startFlag, { 2, 10 }, down, { 2, 10 }));
    // One overlay width now stands for 0.1 of the file, so this drag covers 0.2.
    overlay->mouseDrag (eventOn (startFlag, { 2 + overlay->getWidth() * 2, 10 }, down, { 2, 10 }));
    EXPECT_LT (selected().startPoint.get(), selected().endPoint.get());
    // Released back at the starting point, not at the last drag position, so the order is checked
    // for the release as well as during the drag.
    overlay->mouseUp (eventOn (startFlag, { 2, 10 }, {}, { 2, 10 }));
    EXPECT_LT (selected().startPoint.get(), selected().endPoint.get());
}

// Changes the fades as a host would, through the processor's parameters, and never tells the
// panel. The overlays have to pick the values up by themselves while the message loop runs.
TEST_F (SampleViewInEditor, FadeOverlaysFollowTheFadeParametersThroughTheTimer)
{
    auto& view = mount();
    select ("Beat One.wav");
    auto* overlay = view.getMarkerOverlay();
    ASSERT_NE (overlay, nullptr);
    auto* fadeIn = processor->getParameterState().getParameter (HostParameters::fadeIn);
    auto* fadeOut = processor->getParameterState().getParameter (HostParameters::fadeOut);
    // Hosts pass parameters normalised to 0 to 1, so the wanted value is converted first.
    fadeIn->setValueNotifyingHost (fadeIn->convertTo0to1 (0.25f));
    // Set explicitly to zero, so that the check for an empty fade-out overlay below does not
    // depend on the parameter's default.
    fadeOut->setValueNotifyingHost (fadeOut->convertTo0to1 (0.0f));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return overlay->getFadeInOverlay().getWidth() > 0; },
                                      generousWaitMs));
    // The markers are at the ends and the whole file is in view, so a fade of 0.25 covers a
    // quarter of the overlay.
    EXPECT_NEAR (overlay->getFadeInOverlay().getWidth(), overlay->getWidth() * 0.25, 1.0);
    EXPECT_EQ (overlay->getFadeInOverlay().getX(), overlay->getStartFlag().getX());
    EXPECT_EQ (overlay->getFadeOutOverlay().getWidth(), 0);
    fadeOut->setValueNotifyingHost (fadeOut->convertTo0to1 (0.1f));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return overlay->getFadeOutOverlay().getWidth() > 0; },
                                      generousWaitMs));
    // The fade-out is anchored to the end flag and grows leftwards, as the fade-in grows
    // rightwards from the start flag.
    EXPECT_EQ (overlay->getFadeOutOverlay().getRight(), overlay->getEndFlag().getRight());

    // The waveform blends the fade towards grey: its first columns are grey.
    flushMessages();
    auto& waveform = view.getWaveform();
    const auto image = waveform.createComponentSnapshot (waveform.getLocalBounds(), true, 1.0f);
    const auto mid = waveform.getHeight() / 4 + 1;
    // Column 2 lies at the very start of the fade-in. 2/5 of the width is position 0.4, after the
    // fade-in ends at 0.25 and before the fade-out begins at 0.9, so it shows the plain gradient.
    const auto early = image.getPixelAt (2, mid), later = image.getPixelAt (waveform.getWidth() * 2 / 5, mid);
    // Grey has red and blue nearly equal, whereas the unfaded gradient is clearly red at this end.
    EXPECT_LT (std::abs (early.getRed() - early.getBlue()), 40) << early.toDisplayString (true);
    EXPECT_GT (later.getBlue(), 100) << later.toDisplayString (true);
}

// Replaces the waveform's menu with a function that inspects it and answers at once, so each
// command runs without a popup on screen. The panel starts in the medium class, whose menu offers
// the snap.
TEST_F (SampleViewInEditor, TheContextMenuSetsMarkersZoomsAndChoosesTheSnap)
{
    auto& view = mount (171);
    select ("Beat One.wav");
    auto& waveform = view.getWaveform();
    int shownItems = 0;
    bool hadSnap = false;
    // The replaced menu captures this by reference, so a new value set before each right click
    // chooses the command that click carries out.
    int answer = WaveformZoom::setStartHereId;
    waveform.showMenu = [&] (const juce::PopupMenu& menu)
    {
        shownItems = 0;
        hadSnap = false;
        // The iterator walks only the top level here, so "Snap" has to be an entry of the main
        // menu and not something inside a submenu.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            ++shownItems;
            hadSnap |= it.getItem().text == "Snap";
        }
        return answer;
    };
    const auto rightClick = [&] (int x)
    {
        waveform.mouseDown (eventOn (waveform, { x, 20 }, juce::ModifierKeys::rightButtonModifier, { x, 20 }));
        waveform.mouseUp (eventOn (waveform, { x, 20 }, juce::ModifierKeys::rightButtonModifier, { x, 20 }));
    };
    const auto w = waveform.getWidth();
    rightClick (w / 5);
    EXPECT_TRUE (hadSnap);
    // The click at a fifth of the width also says where the command applies, so the start marker
    // goes to 0.2.
    EXPECT_NEAR (selected().startPoint.get(), 0.2, 2.0 / w);
    answer = WaveformZoom::zoomToMarkersId;
    rightClick (w / 2);
    // Zooming to the markers starts the visible range at the start marker. The next command
    // restores the full range, so later clicks map to the whole file again.
    EXPECT_NEAR (layout().waveformViewStart.get(), selected().startPoint.get(), 1.0e-6);
    answer = WaveformZoom::zoomOutFullId;
    rightClick (w / 2);
    EXPECT_EQ (layout().waveformViewEnd.get(), 1.0);
    answer = WaveformZoom::resetStartId;
    rightClick (w / 2);
    EXPECT_EQ (selected().startPoint.get(), 0.0f);
    // The snap choices have menu ids of 3000 plus the setting's own value.
    answer = 3000 + SelectedSampleState::snapEighth;
    rightClick (w / 2);
    EXPECT_EQ (selected().snapSetting.get(), SelectedSampleState::snapEighth);

    // The large class has its own snap chooser: no "Snap" in the menu.
    setHeight (225);
    // 0 is what a JUCE menu returns when it is dismissed, so this opening only inspects the items
    // and changes nothing.
    answer = 0;
    rightClick (w / 2);
    EXPECT_FALSE (hadSnap);
}

// Gives one sample more tags than fit, then follows the hidden ones through the overflow list and
// the confirmation. The number of visible chips depends on the fonts and the width, so the checks
// relate counts to each other and not to fixed numbers.
TEST_F (SampleViewInEditor, ChipsOverflowAndAskBeforeRemovingATag)
{
    auto& view = mount (225);
    // A narrow panel: chips overflow sooner.
    editor->setSize (VexaWaveEditor::minWidth, VexaWaveEditor::minHeight);
    flushMessages();
    select ("Beat One.wav");
    auto& tags = actions().getTagActions();
    // The initials run from A to J, so the sorted order is known in advance: Alpha comes first,
    // and Bravo once Alpha is gone.
    const juce::StringArray names { "Alpha Ambience", "Bravo Breakbeat", "Charlie Chords", "Delta Distortion", "Echo Effects",
                                    "Foxtrot Foley", "Golf Granular", "Hotel Hits", "India Impacts", "Juliet Jungle" };
    for (const auto& name : names)
        tags.createUserTag (name, TagNode::standardTag, true, false, false);
    flushMessages();
    auto& chips = view.getTagChips();
    const auto count = names.size();
    // A hidden chip still counts in getNumChips(), so visibility is checked chip by chip.
    const auto visibleChips = [&chips]
    {
        int n = 0;
        for (int i = 0; i < chips.getNumChips(); ++i)
            n += chips.getChip (i)->isVisible() ? 1 : 0;
        return n;
    };
    // The shown tags include those without room for a chip, so all ten are expected here. It is an
    // assertion because the later checks use the first and last of them.
    ASSERT_EQ ((int) chips.getShownTags().size(), count);
    EXPECT_EQ (chips.getShownTags().front()->getName(), "Alpha Ambience") << "sorted by type and name";
    EXPECT_EQ (chips.getLayoutMode(), TagButtonCollection::LayoutMode::overflow);
    EXPECT_LT (visibleChips(), count);
    EXPECT_GT (visibleChips(), 0);
    auto& overflow = chips.getOverflowButton();
    EXPECT_TRUE (overflow.isVisible());
    // If 4 of the 10 chips fit, the button must say 6, the overflow must hold 6 tags, and the list
    // opened below must be 6 rows high.
    EXPECT_EQ (overflow.getCount(), count - visibleChips());
    EXPECT_EQ ((int) chips.getOverflowTags().size(), count - visibleChips());
    auto* firstChip = chips.getChip (0);
    ASSERT_NE (firstChip, nullptr);
    EXPECT_EQ (firstChip->getTooltip(), "This tag is associated with this sample");
    EXPECT_TRUE (firstChip->isRemovable());

    // The overflow opens the hidden tags' list on the floating layer, its
    // bottom right corner on the button's top right, and highlights the button.
    auto* floating = actions().getFloatingWindowOverlay();
    ASSERT_NE (floating, nullptr);
    auto& hidden = view.getHiddenTagsList();
    releaseMouse (overflow, { 5, 5 });
    flushMessages();
    ASSERT_TRUE (view.isHiddenTagsListOpen());
    EXPECT_EQ (hidden.getParentComponent(), floating);
    EXPECT_TRUE (hidden.isVisible());
    EXPECT_TRUE (overflow.isHighlighted());
    EXPECT_EQ (hidden.getTags(), chips.getOverflowTags());
    EXPECT_EQ (hidden.getHeight(), RemoveTagSelector::rowHeight * (count - visibleChips()));
    const auto buttonOnScreen = overflow.getScreenBounds();
    // The list and the button have different parents, so the corners are compared in screen
    // coordinates. The list's bottom meets the button's top, so it opens upwards.
    EXPECT_EQ (hidden.getScreenBounds().getBottomRight(), juce::Point<int> (buttonOnScreen.getRight(), buttonOnScreen.getY()));

    // A click on the floating layer closes it; the button opens it again.
    releaseMouse (*floating, { 1, 1 });
    EXPECT_FALSE (view.isHiddenTagsListOpen());
    // Closing takes the list out of the floating layer instead of only hiding it, so it can't go
    // on catching clicks there.
    EXPECT_EQ (hidden.getParentComponent(), nullptr);
    EXPECT_FALSE (overflow.isHighlighted());
    releaseMouse (overflow, { 5, 5 });
    ASSERT_TRUE (view.isHiddenTagsListOpen());

    // A later update of the same sample (its analysis landing) leaves the list open.
    actions().getModel().getSelectedSampleState()->sendChangeMessage();
    // Change messages are delivered asynchronously; without the flush the list would be checked
    // before the update arrived.
    flushMessages();
    EXPECT_TRUE (view.isHiddenTagsListOpen());

    // Removing a hidden tag closes the list and asks first.
    auto* confirmation = actions().getMiniConfirmation();
    ASSERT_NE (confirmation, nullptr);
    // Copied out first, because removing a tag closes the list and may change the overflow it came
    // from.
    const auto lastHidden = chips.getOverflowTags().back();
    ASSERT_NE (hidden.onRemoveTag, nullptr);
    // Calls the list's callback directly, as a click on a row would, so the test does not need to
    // know where that row is.
    hidden.onRemoveTag (lastHidden);
    flushMessages();
    EXPECT_FALSE (view.isHiddenTagsListOpen());
    EXPECT_EQ (hidden.getParentComponent(), nullptr);
    EXPECT_FALSE (overflow.isHighlighted());
    EXPECT_TRUE (confirmation->isVisible());
    confirmation->getNoButton().triggerClick();
    flushMessages();
    // Compares with the full count, as the question alone must not have removed anything.
    EXPECT_EQ ((int) chips.getShownTags().size(), count) << "no keeps the tag";

    // A chip click asks first; yes removes the tag from the sample.
    releaseMouse (*chips.getChip (0), { 20, 10 });
    flushMessages();
    EXPECT_TRUE (confirmation->isVisible());
    EXPECT_EQ (confirmation->getText(), "Remove tag from sample?");
    confirmation->getYesButton().triggerClick();
    // The removal travels through messages before the chips are rebuilt, so the new count is
    // waited for.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return (int) chips.getShownTags().size() == count - 1; },
                                      generousWaitMs));
    EXPECT_EQ (chips.getShownTags().front()->getName(), "Bravo Breakbeat");
}

// Checks which tag control each size class shows and where it sits, then that the add button opens
// its prompt.
TEST_F (SampleViewInEditor, TheTagDropdownAndTheAddTagButtonSitInTheirSlots)
{
    auto& view = mount (225);
    select ("Beat One.wav");
    // The slots hold plain components, so the casts also prove that the right widget was put into
    // each.
    auto* dropdown = dynamic_cast<TagsDropdown*> (view.getSlot (SampleView::Slot::tagsDropdown));
    auto* addButton = dynamic_cast<AddTagButton*> (view.getSlot (SampleView::Slot::addTagButton));
    ASSERT_NE (dropdown, nullptr);
    ASSERT_NE (addButton, nullptr);
    EXPECT_EQ (dropdown->getActions(), &actions());
    EXPECT_EQ (addButton->getActions(), &actions());
    EXPECT_EQ (dropdown->getParentComponent(), &view);
    EXPECT_EQ (addButton->getTooltip(), "Associate a new tag with this sample");

    // Medium and large show the chips and the add button; the two smaller
    // classes the dropdown beside the edit row.
    const struct
    {
        // One height from inside each class, from smallest to large; the exact boundaries are
        // covered by the size class test.
        int height;
        bool dropdown, chips;
    } cases[] = { { 98, true, false }, { 150, true, false }, { 200, false, true }, { 260, false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        setHeight (c.height);
        EXPECT_EQ (dropdown->isVisible(), c.dropdown);
        // Position and width are checked in every class, including those where the dropdown is
        // hidden.
        EXPECT_EQ (dropdown->getY(), 14);
        EXPECT_EQ (dropdown->getWidth(), 44);
        EXPECT_EQ (addButton->isVisible(), c.chips);
        EXPECT_EQ (view.getTagChips().isVisible(), c.chips);
        if (c.chips)
        {
            // The button spans x 47 to 102 and the chips begin at 108, which leaves a gap of 6
            // pixels on the same line.
            EXPECT_EQ (addButton->getBounds(), juce::Rectangle<int> (47, 45, 55, 24));
            EXPECT_EQ (view.getTagChips().getBounds().getPosition(), juce::Point<int> (108, 45));
        }
    }

    // The add button asks for a tag for this one sample.
    setHeight (225);
    auto* modals = dynamic_cast<juce::Component*> (actions().getModals());
    ASSERT_NE (modals, nullptr);
    // Checked before the click, so that the visible prompt afterwards can only come from the
    // click.
    EXPECT_FALSE (modals->isVisible());
    releaseMouse (*addButton, { 5, 5 });
    flushMessages();
    EXPECT_TRUE (modals->isVisible()) << "the add-tag prompt";
}

// Opens the real popup menu and compares its window with the editor's. The dropdown is near the
// right edge, so a popup starting at its left side may not fit and has to be moved left.
TEST_F (SampleViewInEditor, TheTagDropdownsPopupOpensInsideTheWindow)
{
    auto& view = mount (150);
    select ("Beat One.wav");
    auto* dropdown = dynamic_cast<TagsDropdown*> (view.getSlot (SampleView::Slot::tagsDropdown));
    ASSERT_NE (dropdown, nullptr);
    ASSERT_TRUE (dropdown->isVisible());
    // The dropdown sits at the window's right edge, as it does at the default size.
    ASSERT_GT (dropdown->getScreenX(), editor->getScreenBounds().getRight() - 100);

    releaseMouse (*dropdown, { 5, 5 });
    // Looked for at once: a menu closes itself when this process loses the
    // foreground, and the tests share one display with other processes.
    const juce::Component* popup = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    // A popup menu is a desktop window of its own, so it is found by looking for a visible
    // top-level window other than the editor.
    const auto findPopup = [&]
    {
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window != editor.get() && window->isVisible())
                popup = window;

        return popup != nullptr;
    };
    // The message loop runs only if the popup is not there yet, so an open one gets no chance to
    // close before it is measured.
    if (! findPopup())
        runMessageLoopUntil (findPopup);
    ASSERT_NE (popup, nullptr) << "the popup opened";
    const auto window = editor->getScreenBounds();
    EXPECT_LE (popup->getScreenBounds().getRight(), window.getRight());
    EXPECT_GE (popup->getScreenX(), window.getX());
    EXPECT_LE (popup->getScreenX(), dropdown->getScreenX()) << "still under its button";
    // The menu is closed before the test ends, so that it does not stay open over the next one.
    juce::PopupMenu::dismissAllActiveMenus();
    flushMessages();
}

// Sets the host state by hand to check how the preview controls show it, and then works through
// the quantise menu with a replaced popup.
TEST_F (SampleViewInEditor, ThePreviewTransportPulsesWhileAQuantisedStartWaits)
{
    auto& view = mount();
    select ("Beat One.wav");
    auto& controls = view.getPreviewControls();
    auto& host = *actions().getModel().getHostState();
    auto& button = controls.getPreviewButton();

    // Without the synchroniser the quantise dots are unavailable.
    host.syncActive = false;
    // The synchronous message reaches the controls before the call returns, so the result can be
    // checked on the next line without running the message loop.
    host.sendSynchronousChangeMessage();
    EXPECT_EQ (controls.getDotsState(), ThreeDots::unavailable);
    host.syncActive = true;
    host.launchPending = true;
    host.launchProgress = 0.25;
    host.sendSynchronousChangeMessage();
    EXPECT_EQ (controls.getDotsState(), ThreeDots::normal);
    EXPECT_TRUE (button.isPulsing());
    button.timerCallback();
    // Progress 0.25 gives a pulse of 0.25, but progress 0.5 gives 0 again below, so the pulse
    // swings during the wait and does not simply grow with the progress.
    EXPECT_FLOAT_EQ (button.getPlayButton().getPulse(), 0.25f);
    const auto pulsing = button.getPlayButton().currentColour (false);
    EXPECT_GT (pulsing.getBlue(), pulsing.getRed());
    host.launchProgress = 0.5;
    button.timerCallback();
    EXPECT_FLOAT_EQ (button.getPlayButton().getPulse(), 0.0f);

    // The progress is left at 0.5 on purpose or not, it must not matter: once nothing is pending,
    // the button returns to plain white.
    host.launchPending = false;
    host.sendSynchronousChangeMessage();
    EXPECT_FALSE (button.isPulsing());
    EXPECT_EQ (button.getPlayButton().currentColour (false), juce::Colours::white);

    // The quantise menu: straight values store, Retrigger only flips its flag, dismissing keeps the value.
    const auto options = host.getLaunchQuantiseOptions();
    // Option 1 is read below, so the list must be long enough before it is indexed.
    ASSERT_GT (options.size(), 2u);
    int headers = 0;
    controls.showMenu = [&] (juce::PopupMenu& menu, juce::Component&)
    {
        // Checked inside the replaced menu because the dots are highlighted only while it is open;
        // by the time mouseUp() returns they are back to normal.
        EXPECT_EQ (controls.getDotsState(), ThreeDots::active);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            headers += it.getItem().isSectionHeader && it.getItem().text == PreviewControls::menuTitle ? 1 : 0;
        // Menu ids count up from the base in the order of the options, so base + 1 selects
        // options[1].
        return Menus::straightQuantiseBaseId + 1;
    };
    controls.mouseUp (eventOn (controls.getQuantiseDots(), { 2, 2 }, juce::ModifierKeys::leftButtonModifier, { 2, 2 }));
    EXPECT_EQ (headers, 1);
    EXPECT_EQ (host.getLaunchQuantise().beats, options[1].beats);
    EXPECT_EQ (controls.getDotsState(), ThreeDots::normal);
    const auto retrigger = host.retriggerEveryLaunchQuantum.get();
    // Handled through the same function as the menu's answer, but it flips a flag and must leave
    // the chosen beats alone.
    controls.applyQuantiseChoice (PreviewControls::retriggerId);
    EXPECT_NE (host.retriggerEveryLaunchQuantum.get(), retrigger);
    EXPECT_EQ (host.getLaunchQuantise().beats, options[1].beats);
    // 0 stands for a dismissed menu.
    controls.applyQuantiseChoice (0);
    EXPECT_EQ (host.getLaunchQuantise().beats, options[1].beats);

    // The loop toggle follows the setting however it changes.
    const auto loop = controls.getLoopButton().getToggleState();
    // Toggled through the actions and not through the button, so the button can only change by
    // following the setting. The second toggle puts the setting back.
    actions().getSamplerActions().toggleLoopPreview();
    flushMessages();
    EXPECT_NE (controls.getLoopButton().getToggleState(), loop);
    actions().getSamplerActions().toggleLoopPreview();
    flushMessages();
}

// The host plays at 120 BPM with the launch quantised to a bar: Play turns blue
// and pulses until the bar line, then the preview starts and Stop shows white.
TEST_F (SampleViewInEditor, PlayWaitsForTheHostsBarLineWhileItPulses)
{
    // The wait for the bar is played out in rendered blocks: the host's position moves only when
    // render() advances the transport, so the test decides when the bar line is reached.
    auto& view = mount();
    select ("Beat One.wav");
    auto& sampler = processor->getSampler();
    ASSERT_TRUE (runMessageLoopUntil ([&sampler]
                                      { return sampler.isRequestedSampleReady(); },
                                      generousWaitMs));
    auto& host = *actions().getModel().getHostState();
    // 4 beats make the bar that the start has to wait for.
    host.setLaunchQuantise ({ false, false, 4.0f });
    // The click on the row may have started it: silence first.
    processor->stopPreview();
    // The transport is attached after this, so the blocks rendered to reach silence don't use up
    // any of the bar.
    ASSERT_TRUE (renderUntil ([&]
                              { return ! sampler.isNotePlaying(); },
                              0.05));
    processor->setPlayHead (&transport);
    transport.bpm = 100.0;
    // At 100 BPM a beat lasts 0.6 s, so 0.3 s is beat 0.5 and the next bar line is at beat 4, or
    // 2.4 s. That leaves about 2.1 s for the button to pulse.
    transport.frame = (juce::int64) (rate * 0.3); // half a beat into the bar
    // The instance follows the host: its tempo reaches the HOST state.
    ASSERT_TRUE (renderUntil ([&]
                              { return host.tempo.get() == 100.0; },
                              0.01));

    auto& controls = view.getPreviewControls();
    auto& button = controls.getPreviewButton();
    EXPECT_EQ (controls.getDotsState(), ThreeDots::normal);
    button.getPlayButton().triggerClick();
    // Only messages run here and no audio is rendered, so the host stands still and the bar line
    // can't pass before the pulsing is seen.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return button.isPulsing(); },
                                      generousWaitMs));
    EXPECT_FALSE (sampler.isNotePlaying());
    EXPECT_TRUE (button.getPlayButton().isVisible());
    // About half a beat, which moves the launch forward but stays well short of the bar line.
    render (0.3);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return host.launchProgress > 0.0; },
                                      generousWaitMs));
    button.timerCallback();
    EXPECT_GT (button.getPlayButton().getPulse(), 0.0f);
    EXPECT_GT (button.getPlayButton().currentColour (false).getBlue(), 200);

    // Past the bar line the preview sounds; the button stops pulsing and shows Stop.
    ASSERT_TRUE (renderUntil ([&]
                              { return sampler.isNotePlaying() && ! button.isPulsing() && button.isPlaying(); },
                              0.05));
    EXPECT_TRUE (button.getStopButton().isVisible());
    EXPECT_EQ (button.getStopButton().currentColour (false), juce::Colours::white);
    // The processor keeps a plain pointer to the play head, which is a member of this fixture, so
    // it is detached before the fixture goes.
    processor->setPlayHead (nullptr);
}

// Toggles the favourite on and off through the heart. Its state is waited for after each click,
// since the change goes through the sample and comes back to the button as messages.
TEST_F (SampleViewInEditor, TheFavouriteHeartFollowsAndTogglesTheSample)
{
    auto& view = mount();
    select ("Beat One.wav");
    auto& heart = view.getFavouriteButton();
    EXPECT_FALSE (heart.getToggleState());
    EXPECT_EQ (heart.getTooltip(), "Mark sample as favorite");
    heart.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return heart.getToggleState(); },
                                      generousWaitMs));
    EXPECT_EQ (heart.getTooltip(), "Remove sample from favorites");
    // The heart and the selected sample must agree, so the state is checked as well as the button.
    EXPECT_TRUE (selected().favourite.get());
    heart.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! heart.getToggleState(); },
                                      generousWaitMs));
}

// Changes the same file on disk twice, first its contents and then its existence, and expects the
// panel to notice when the file is selected again.
TEST_F (SampleViewInEditor, AFileDeletedOrReplacedIsHandledOnTheNextSelection)
{
    auto& view = mount();
    select ("Beat One.wav");
    select ("Pad Two.wav");
    // One channel is the mark of the original pad; the replacement has two, so the channel count
    // tells which file was read.
    EXPECT_EQ (view.getWaveform().getThumbnail().getNumChannels(), 1);

    // Replaced by a different file under the same name: the waveform reads it again.
    const auto pad = loops.getChildFile ("Pad Two.wav");
    writeWav (pad, rate, 2, (juce::int64) rate, sine (440.0, rate, 0.3f));
    // The time is pushed 10 s ahead because a file rewritten moments after it was created could
    // otherwise carry nearly the same modification time as before.
    pad.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10));
    // Another file is selected in between, so that choosing the pad again is a real change of
    // selection.
    select ("Beat One.wav");
    select ("Pad Two.wav");
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return view.getWaveform().getThumbnail().getNumChannels() == 2; },
                                      generousWaitMs));

    // Deleted: the panel says so instead of showing stale widgets.
    pad.deleteFile();
    // Selects through the actions and not with select(), because that helper opens the file itself
    // and would fail on one that no longer exists.
    actions().getSampleSelection().selectItem (itemNamed ("Beat One.wav"), true);
    flushMessages();
    // The deleted file is still listed, so its item can be found and selected.
    actions().getSampleSelection().selectItem (itemNamed ("Pad Two.wav"), true);
    flushMessages();
    EXPECT_FALSE (view.isSampleShown());
    EXPECT_FALSE (view.getWaveform().isVisible());
    // No channels means the old waveform was cleared and not merely hidden.
    EXPECT_EQ (view.getWaveform().getThumbnail().getNumChannels(), 0);
}

// Destroys a panel while its load is still waiting in the message queue. The test passes if the
// message loop then runs without touching the panel that is gone.
TEST_F (SampleViewInEditor, ALoadPostedBeforeThePanelWentDoesNothing)
{
    mountOwn();
    auto item = itemNamed ("Pad Two.wav");
    actions().getSampleSelection().selectItem (item, true);
    // The waveform's load is posted 50 ms ahead; the panel goes at once.
    ownView.reset();
    // The condition is never true, so this simply runs the message loop for 150 ms, three times
    // the delay of the load, and reports false.
    EXPECT_TRUE (runMessageLoopUntil ([]
                                      { return false; },
                                      150)
                 == false);
    SUCCEED();
}

// Needs no editor: the overlay is built on its own and its text is checked for each combination of
// the two flags that is listed.
TEST (DownloadingPreviewOverlay, SaysWhatHappensToAStorePreview)
{
    DownloadingPreviewOverlay overlay;
    overlay.setSize (600, 60);
    const struct
    {
        bool showMessage, noPreview;
        const char* text;
    } cases[] = {
        { false, false, "Preview downloading..." },
        { true, true, "No preview available.  Download the sample to hear it." },
        { true, false, "Error downloading preview.  Check your internet connection." },
    };
    // The same overlay is used for all rows, so each message also has to replace the one before.
    for (const auto& c : cases)
    {
        overlay.setMessage (c.showMessage, c.noPreview);
        EXPECT_EQ (overlay.getText(), c.text);
    }
}

// Checks the zoom arithmetic without any widgets, including the limits at both ends of the file
// and of the zoom factor.
TEST (WaveformZoom, KeepsTheAnchorUnderTheMouseAndStaysInsideTheFile)
{
    const struct
    {
        // The anchor is the file position to hold still, and the fraction is where in the view it
        // sits, from 0 at the left to 1 at the right. The new factor is the old one plus delta,
        // and the start is anchor - fraction / factor. In the first row 1 + 0.5 = 1.5 shows 2/3 of
        // the file, starting at 0.5 - 1/3 = 1/6. In the third, factor 2 would start at -0.25, so
        // the range is moved to 0 to 0.5 with its length kept.
        double start, end, delta, anchor, fraction, newStart, newEnd;
    } cases[] = {
        { 0.0, 1.0, 0.5, 0.5, 0.5, 1.0 / 6.0, 5.0 / 6.0 },
        { 0.0, 1.0, 1.0, 0.1, 0.1, 0.05, 0.55 },
        { 0.0, 1.0, 1.0, 0.0, 0.5, 0.0, 0.5 },   // pushed back in at the start
        { 0.0, 1.0, 1.0, 1.0, 0.5, 0.5, 1.0 },   // and at the end
        { 0.4, 0.6, -10.0, 0.5, 0.5, 0.0, 1.0 }, // out past factor 1: the whole file
        { 0.0, 1.0, 1.0e9, 0.5, 0.5, 0.5 - 0.5e-4, 0.5 + 0.5e-4 },
    };
    for (const auto& c : cases)
    {
        // In the last row the factor is held at 10000, so the range is 0.0001 long, or half of
        // that on each side of 0.5.
        const auto range = WaveformZoom::zoomedRange (c.start, c.end, c.delta, c.anchor, c.fraction);
        EXPECT_NEAR (range.getStart(), c.newStart, 1.0e-9);
        EXPECT_NEAR (range.getEnd(), c.newEnd, 1.0e-9);
    }
}

} // namespace vexa
