/*
 * These tests cover the ruler strip of the sample view, from its arithmetic to its behaviour in a
 * mounted editor. The RulerLabels tests call static functions that turn a sample length, a visible
 * range and a pixel width into marks, labels and snap lines, so they need no view. The
 * RulerInEditor tests mount the view, select an analysed sample and then press buttons, drag, turn
 * the wheel or answer menus. Results are read back from the shared layout and sample state, or
 * from the pixels of a snapshot. Messages are flushed between a zoom change and a look at the
 * buttons' toggle states.
 */
#include "controller/Menus.h"
#include "state/HostState.h"
#include "ui/sampleview/SampleViewFixture.h"
#include "ui/sampleview/WaveformRuler.h"
#include "ui/sampleview/WaveformZoom.h"
#include "ui/support/Ink.h"
#include "ui/support/MouseEvents.h"

namespace vexa
{

using namespace test;

TEST (RulerLabels, TimeAndMusicalPositionsAreWrittenAsTheRulerShowsThem)
{
    // Milliseconds are rounded, so 0.0005 s shows as 1 ms. Minutes are not padded, and 600 s gives
    // 10 of them.
    const std::pair<double, const char*> times[] = { { 0.0, "0:00.000" }, { 1.5, "0:01.500" }, { 61.25, "1:01.250" }, { 0.0005, "0:00.001" }, { 600.0, "10:00.000" } };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ (Ruler::formatTime (seconds), text) << seconds;

    // Bars, beats and sixteenths of a 4/4 bar, counted from 0; fractions truncated.
    const std::pair<double, const char*> positions[] = { { 0.0, "0:0.0" }, { 24.0, "1:2.0" }, { 17.0, "1:0.1" }, { 22.5, "1:1.2" }, { 63.0, "3:3.3" } };
    // 22.5 is one bar (16), one beat (4) and 2.5 sixteenths, which is cut to 2 and written 1:1.2.
    // In the same way 63 is 48 + 12 + 3, written 3:3.3.
    for (const auto& [sixteenths, text] : positions)
        EXPECT_EQ (Ruler::formatMusical (sixteenths), text) << sixteenths;
}

TEST (RulerLabels, TimeMarksAreTenToTwentyPixelsApartWithALabelEveryFourth)
{
    // 4 s over 400 px: 10 ms a pixel, so a mark each 125 ms (12.5 px), a label each 500 ms.
    const auto marks = Ruler::timeMarks ({ 4000.0, 0.0, 1.0, 400 });
    std::map<juce::String, double> labelled;
    for (const auto& mark : marks)
        if (mark.label.isNotEmpty())
            labelled[mark.label] = mark.x;
    // Labels fall at 0, 0.5 and so on up to 3.5 s; the one for 4 s would lie at x 400, outside the
    // width. The count is taken before the lookups below, because operator[] on a map adds a
    // missing key.
    EXPECT_EQ (labelled.size(), 8u);
    EXPECT_DOUBLE_EQ (labelled["0:01.500"], 150.0);
    EXPECT_DOUBLE_EQ (labelled["0:00.000"], 0.0);
    for (const auto& mark : marks)
    {
        // The mark at the very left is exempt from the height rule.
        if (mark.x > 0.0)
        {
            EXPECT_EQ (mark.height, mark.label.isNotEmpty() ? Ruler::longTick : Ruler::shortTick) << mark.x;
        }
    }

    // Zoomed in 100 times on the second half: the marks stay 10 to 20 px apart.
    const auto deep = Ruler::timeMarks ({ 4000.0, 0.5, 0.51, 400 });
    ASSERT_GE (deep.size(), 2u);
    // The view now shows 40 ms over 400 px, 0.1 ms a pixel, so the marks must lie 1 to 2 ms apart.
    // The small tolerances absorb rounding in the positions.
    for (size_t i = 1; i < deep.size(); ++i)
    {
        EXPECT_GT (deep[i].x - deep[i - 1].x, 10.0 - 1.0e-9);
        EXPECT_LE (deep[i].x - deep[i - 1].x, 20.0 + 1.0e-9);
    }

    // A sample of no length draws nothing.
    EXPECT_TRUE (Ruler::timeMarks ({ 0.0, 0.0, 1.0, 400 }).empty());
    EXPECT_TRUE (Ruler::musicalMarks ({ 0.0, 0.0, 1.0, 400 }, 120.0, 0.0).empty());
}

TEST (RulerLabels, ALabelIsDrawnWholeOrNotAtAllAtTheRightEdge)
{
    // Holding the shared pointer keeps the fonts loaded for the length of the test.
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    const auto font = fonts->withPointHeight (EmbeddedFonts::signikaRegular13, 8.0f);
    const auto label = Ruler::formatTime (3.5);
    const auto textWidth = font.getStringWidthFloat (label);
    constexpr int width = 700;
    // Labels have to end left of this edge, which lies clipRight pixels inside the ruler's width.
    const auto edge = (double) (width - Ruler::clipRight);
    const auto markAt = [&label] (double x)
    {
        Ruler::Mark mark;
        mark.x = x;
        mark.label = label;
        return mark;
    };
    EXPECT_TRUE (Ruler::showsLabel (markAt (100.0), font, width));
    // The text begins 2 px right of its mark, so a mark 2 px plus the text width before the edge
    // just fits.
    EXPECT_TRUE (Ruler::showsLabel (markAt (edge - 2.0 - textWidth), font, width)) << "ends just at the edge";
    // Without those 2 px the text would run over the edge by the same amount.
    EXPECT_FALSE (Ruler::showsLabel (markAt (edge - textWidth), font, width)) << "would be cut by the edge";
    EXPECT_FALSE (Ruler::showsLabel (markAt (edge - 10.0), font, width));
    Ruler::Mark unlabelled;
    unlabelled.x = 100.0;
    // There is ample room at x 100, so the missing label alone decides.
    EXPECT_FALSE (Ruler::showsLabel (unlabelled, font, width));
}

TEST (RulerLabels, MusicalMarksCountSixteenthsFromTheAnchorAndGreyBeforeIt)
{
    // 5 s over 500 px at 120 BPM, the start marker at 1 s (x 100): a bar is
    // 2000 ms (200 px), so a mark every 2 sixteenths (25 px), a label every 4.
    const auto marks = Ruler::musicalMarks ({ 5000.0, 0.0, 1.0, 500 }, 120.0, 1000.0);
    std::map<juce::String, double> labelled;
    for (const auto& mark : marks)
    {
        // The tolerance makes the mark on the anchor count as after it, even if rounding puts it a
        // hair to the left.
        EXPECT_EQ (mark.colour, mark.x < 100.0 - 1.0e-9 ? Ruler::tickBeforeAnchorColour : Ruler::tickColour) << mark.x;
        if (mark.label.isNotEmpty())
            labelled[mark.label] = mark.x;
    }
    EXPECT_DOUBLE_EQ (labelled["0:0.0"], 100.0);
    // One beat is 500 ms or 50 px, so it lies at 100 + 50. Bar 1, beat 2 is 24 sixteenths or 3000
    // ms, which gives 100 + 300.
    EXPECT_DOUBLE_EQ (labelled["0:1.0"], 150.0);
    EXPECT_DOUBLE_EQ (labelled["1:2.0"], 400.0);
    // Two sixteenths after the anchor there is a mark at x 125, but it carries no label.
    EXPECT_EQ (labelled.count ("0:0.2"), 0u);
}

TEST (RulerLabels, SnapDivisionsFollowTheSettingsLengthAndNeverCrowd)
{
    // "1/4T" at 120 BPM: 333.3 ms, 33.3 px at 10 ms a pixel, from the anchor at 1 s.
    const auto lines = Ruler::divisions ({ 5000.0, 0.0, 1.0, 500 }, 120.0, 6.0, 1000.0, false, -1);
    // The 6.0 is the number of divisions in a bar: 2000 ms / 6 is 333.3 ms. The false and -1 say
    // that no marker is being dragged and there is no snapped time.
    ASSERT_FALSE (lines.empty());
    EXPECT_NEAR (lines[1].x - lines[0].x, 100.0 / 3.0, 1.0e-9);
    EXPECT_TRUE (std::any_of (lines.begin(), lines.end(), [] (const auto& l)
                              { return std::abs (l.x - 100.0) < 1.0e-9; }));
    // Three divisions left of the anchor is 100 - 3 x 33.3, which is the left edge itself; no line
    // is wanted there.
    EXPECT_GT (lines.front().x, 0.0);

    // "1/16T" over a whole 10-minute file: doubled until 5 px or more apart.
    const auto wide = Ruler::divisions ({ 600000.0, 0.0, 1.0, 500 }, 120.0, 24.0, 0.0, false, -1);
    ASSERT_GE (wide.size(), 2u);
    // A division is 83.3 ms and a pixel is 1200 ms, so the lines start 0.07 px apart. Six
    // doublings give 4.4 px, still too close; the seventh gives 8.9 px.
    EXPECT_GE (wide[1].x - wide[0].x, Ruler::minDivisionSpacing);

    // Dragging: the line at the snapped time is highlighted, and only that one.
    const auto dragged = Ruler::divisions ({ 5000.0, 0.0, 1.0, 500 }, 120.0, 8.0, 1000.0, true, 3000);
    EXPECT_EQ (std::count_if (dragged.begin(), dragged.end(), [] (const auto& l)
                              { return l.highlighted; }),
               1);
    for (const auto& line : dragged)
    {
        if (line.highlighted)
        {
            // The snapped time counts from the start of the file and not from the anchor: 3000 ms
            // at 10 ms a pixel is x 300. That is also the anchor's 100 plus eight divisions of 25
            // px.
            EXPECT_NEAR (line.x, 300.0, 1.0e-9);
        }
    }
}

TEST (RulerLabels, TheSnapChooserNamesEverySetting)
{
    // The position in this table is the setting's number: 0 and 1 are the two special modes, 2 to
    // 6 the straight lengths, 7 to 11 the triplets and 12 to 16 the dotted ones.
    const char* expected[] = { "Off", "Zero", "1/1", "1/2", "1/4", "1/8", "1/16", "1/1T", "1/2T",
                               "1/4T", "1/8T", "1/16T", "1/1D", "1/2D", "1/4D", "1/8D", "1/16D" };
    for (int setting = 0; setting <= 16; ++setting)
        EXPECT_EQ (GridChooser::labelFor (setting), expected[setting]);
    // Numbers just outside the table on either side give an empty label.
    EXPECT_EQ (GridChooser::labelFor (17), "");
    EXPECT_EQ (GridChooser::labelFor (-1), "");
}

//==============================================================================
struct RulerInEditor : SampleViewFixture
{
    // Fetches the strip from the view's slot, so a test must have mounted the view first.
    WaveformRuler& ruler()
    {
        auto* strip = dynamic_cast<WaveformRuler*> (view->getSlot (SampleView::Slot::ruler));
        EXPECT_NE (strip, nullptr);
        return *strip;
    }

    // Sends just the mouse-down, so the button stays held and the repeat can be observed until
    // release() is called.
    void press (IconButton& button)
    {
        const juce::Point<int> at { 3, 3 };
        button.mouseDown (eventOn (button, at, juce::ModifierKeys::leftButtonModifier, at));
    }

    void release (IconButton& button)
    {
        const juce::Point<int> at { 3, 3 };
        button.mouseUp (eventOn (button, at, {}, at));
    }
};

TEST_F (RulerInEditor, TheStripSpansTheLargePanelWithTheRulerAsWideAsTheWaveform)
{
    auto& panel = mount (225);
    selectAnalysed ("Beat One.wav");
    auto& strip = ruler();
    EXPECT_TRUE (strip.isVisible());
    EXPECT_EQ (strip.getWidth(), panel.getWidth());
    EXPECT_EQ (strip.getHeight(), 43);
    EXPECT_EQ (strip.getRulerWidth(), panel.getWaveform().getWidth());
    EXPECT_EQ (strip.getRuler().getBounds(), juce::Rectangle<int> (0, 0, panel.getWaveform().getWidth(), 20));
    const auto w = strip.getWidth();
    // The zoom buttons are placed from the strip's right edge, with 10 px beside each, so they
    // move with its width. The snap chooser keeps a fixed place from the left.
    EXPECT_EQ (strip.getZoomInButton().getBounds(), juce::Rectangle<int> (w - 20, 5, 10, 10));
    EXPECT_EQ (strip.getZoomOutButton().getBounds(), juce::Rectangle<int> (w - 40, 5, 10, 10));
    EXPECT_EQ (strip.getSnapChooser().getBounds(), juce::Rectangle<int> (44, 21, 55, 15));

    // Smaller classes leave the strip out.
    setHeight (171);
    EXPECT_FALSE (strip.isVisible());
}

TEST_F (RulerInEditor, ZoomButtonsRepeatWhileHeldAndStopAtTheirLimits)
{
    mount (225);
    selectAnalysed ("Beat One.wav");
    auto& strip = ruler();
    auto& in = strip.getZoomInButton();
    auto& out = strip.getZoomOutButton();
    // The toggle states follow the zoom by way of messages, so they are flushed before each look
    // at the buttons. A lit button means that zooming that way is possible.
    flushMessages();

    // The whole file: only zooming in is possible; zooming out does nothing.
    EXPECT_TRUE (in.getToggleState());
    EXPECT_FALSE (out.getToggleState());
    press (out);
    EXPECT_FALSE (strip.isZooming());
    EXPECT_EQ (layout().getWaveformZoomFactor(), 1.0);

    // A press zooms by 0.1 around the centre and keeps going while held.
    press (in);
    EXPECT_NEAR (layout().getWaveformZoomFactor(), 1.1, 1.0e-9);
    // At 1.1 the view runs from about 0.045 to 0.955, still centred on 0.5.
    EXPECT_NEAR ((layout().waveformViewStart.get() + layout().waveformViewEnd.get()) / 2.0, 0.5, 1.0e-9);
    EXPECT_TRUE (strip.isZooming());
    // Calling the timer by hand stands for one repeat, so the test does not depend on real time.
    strip.timerCallback();
    EXPECT_NEAR (layout().getWaveformZoomFactor(), 1.2, 1.0e-9);
    release (in);
    EXPECT_FALSE (strip.isZooming());
    flushMessages();
    EXPECT_TRUE (out.getToggleState());

    // Held down to the deepest zoom: the timer stops there and the button goes dark.
    layout().setWaveformViewRange (0.5, 0.5 + 1.0 / 9999.95);
    flushMessages();
    press (in);
    // From 9999.95 the press and five ticks can add 0.6 at most, so the limit must be met within
    // that. The tick bound also ends the loop if the timer failed to stop.
    for (int tick = 0; tick < 5 && strip.isZooming(); ++tick)
        strip.timerCallback();
    EXPECT_FALSE (strip.isZooming());
    EXPECT_NEAR (layout().getWaveformZoomFactor(), WaveformZoom::maxZoom, 1.0e-6);
    flushMessages();
    EXPECT_FALSE (in.getToggleState());
    EXPECT_TRUE (out.getToggleState());
    const auto deepest = layout().waveformViewStart.get();
    // A press at the limit must neither start the timer nor shift the view, hence the exact
    // comparison of the start below.
    press (in);
    EXPECT_FALSE (strip.isZooming());
    EXPECT_EQ (layout().waveformViewStart.get(), deepest);

    // Zooming out past 1 gives the whole file exactly.
    layout().setWaveformViewRange (0.2, 0.2 + 1.0 / 1.05);
    flushMessages();
    // One press from 1.05 would lead to 0.95, less than the whole file, so the range is set to 0
    // and 1 exactly with no rounding left over.
    press (out);
    release (out);
    EXPECT_EQ (layout().waveformViewStart.get(), 0.0);
    EXPECT_EQ (layout().waveformViewEnd.get(), 1.0);
}

TEST_F (RulerInEditor, TheSnapChooserSetsTheSettingAndTheRulerCountsBarsFromTheStartMarker)
{
    mount (225);
    selectAnalysed ("Beat One.wav");
    auto& strip = ruler();
    auto& chooser = strip.getSnapChooser();
    // -1 means that no menu was opened, 0 that nothing in it was ticked; otherwise this holds the
    // ticked item's ID.
    int offered = -1;
    chooser.showMenu = [&] (const juce::PopupMenu& menu)
    {
        offered = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                offered = it.getItem().itemID;
        // The item IDs are the base plus the setting's number, so this answers the menu as if
        // "1/4T" had been picked.
        return Menus::snapBaseId + SelectedSampleState::snapQuarterTriplet;
    };
    releaseMouseOver (chooser, chooser, { 5, 5 });
    // The ticked item is the base ID itself, which stands for setting 0.
    EXPECT_EQ (offered, Menus::snapBaseId);
    EXPECT_EQ ((int) selected().snapSetting.get(), (int) SelectedSampleState::snapQuarterTriplet);

    // A dismissed menu changes nothing.
    chooser.showMenu = [] (const juce::PopupMenu&)
    { return 0; };
    // JUCE menus return 0 when closed without a choice. It must be told apart from the base ID,
    // which stands for a real setting.
    releaseMouseOver (chooser, chooser, { 5, 5 });
    EXPECT_EQ ((int) selected().snapSetting.get(), (int) SelectedSampleState::snapQuarterTriplet);

    // The chooser shows the label in white.
    const auto chooserInk = inkOf (snapshotOf (chooser));
    EXPECT_GT (chooserInk.count (0xffffffff), 0u);

    // Musical mode: the anchor follows the start marker.
    selected().startPoint = 0.25;
    auto& ruler = strip.getRuler();
    // The snapshot makes the ruler paint, and the anchor is read after that, here and below.
    snapshotOf (ruler);
    EXPECT_DOUBLE_EQ (ruler.getAnchorFraction(), 0.25);
    // During a marker drag it stays where it was.
    selected().markerDragActive = true;
    // The start point moves on to 0.3 while the drag flag is set, but the anchor must hold at
    // 0.25, or the grid would slide along with the marker being dragged.
    selected().startPoint = 0.3;
    snapshotOf (ruler);
    EXPECT_DOUBLE_EQ (ruler.getAnchorFraction(), 0.25);
    selected().markerDragActive = false;
}

TEST_F (RulerInEditor, TheDivisionADraggedEndMarkerWillLandOnTurnsBlueUnlessAltIsHeld)
{
    mount (225);
    selectAnalysed ("Beat One.wav");
    // The local name hides the fixture's method of the same name, so the call needs this->.
    auto& ruler = this->ruler().getRuler();
    auto& state = selected();
    state.loop = true;
    state.sampleBPM = 120.0;
    state.snapSetting = SelectedSampleState::snapEighth;
    // With the start at 0 the grid lines lie on whole multiples of 250 ms.
    state.startPoint = 0.0;
    state.endPoint = 0.545;
    layout().setWaveformViewRange (0.0, 1.0);
    flushMessages();

    const auto blueLinesIn = [&]
    {
        const auto image = snapshotOf (ruler);
        std::set<int> xs;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The accent blue, blended at the line's edges.
            const auto c = image.getPixelAt (x, 0);
            // Grey ticks have about as much red as blue, so asking for clearly more blue leaves
            // them out. The alpha limit drops faint edge pixels.
            if (c.getAlpha() > 0x40 && c.getBlue() > c.getRed() + 0x60)
                xs.insert (x);
        }
        return xs;
    };
    // No marker is being dragged yet, so no line may be blue even though snapping is on.
    EXPECT_TRUE (blueLinesIn().empty());

    // The end marker at 2180 ms of 4 s snaps to 2250 ms, a line of "1/8" (250 ms) at 120 BPM.
    state.markerDragActive = true;
    state.markerDragIsStart = false;
    // 2180 / 250 is 8.72, so the nearest line is the ninth, at 2250 ms.
    const auto lines = blueLinesIn();
    ASSERT_FALSE (lines.empty());
    const auto expectedX = 2250.0 / (double) state.sampleLength.get() * ruler.getWidth();
    EXPECT_NEAR (*lines.begin(), expectedX, 2.0);
    // Blue columns at most 2 px apart belong to a single blended line, so no second division is
    // lit.
    EXPECT_LE (*lines.rbegin() - *lines.begin(), 2);

    state.markerDragAltHeld = true;
    // Holding Alt turns snapping off for the drag, so there is no landing line to show.
    EXPECT_TRUE (blueLinesIn().empty());
    state.markerDragAltHeld = false;
    state.markerDragActive = false;
}

TEST_F (RulerInEditor, TheRulerZoomsByDragAndWheelAndItsMenuMovesMarkersAndZooms)
{
    mount (225);
    selectAnalysed ("Beat One.wav");
    auto& ruler = this->ruler().getRuler();
    const auto w = ruler.getWidth();
    const juce::Point<int> centre { w / 2, 10 };

    // Dragging up zooms in around the point pressed; the wheel multiplies the factor by 1 + delta.
    ruler.mouseDown (eventOn (ruler, centre, juce::ModifierKeys::leftButtonModifier, centre));
    // Moving 30 px up takes the factor from 1 to 1.5.
    ruler.mouseDrag (eventOn (ruler, centre.translated (0, -30), juce::ModifierKeys::leftButtonModifier, centre));
    EXPECT_NEAR (layout().getWaveformZoomFactor(), 1.5, 1.0e-9);
    // Back to the whole file, so that the wheel's result is 1 x (1 + 1) and does not build on the
    // drag.
    layout().setWaveformViewRange (0.0, 1.0);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    ruler.mouseWheelMove (eventOn (ruler, centre, {}, centre), wheel);
    EXPECT_NEAR (layout().getWaveformZoomFactor(), 2.0, 1.0e-9);

    // The right-click menu: zoom to the markers, zoom out full, set a marker here.
    selected().startPoint = 0.25;
    selected().endPoint = 0.5;
    // The menu callback captures this by reference, so giving it a new value changes the answer to
    // the next right-click.
    int chosen = WaveformZoom::zoomToMarkersId;
    // Starts as true so that the check below also fails if the menu was never opened. A submenu in
    // this menu would be the snap choices, which belong to the chooser.
    bool offeredSnap = true;
    ruler.showMenu = [&] (const juce::PopupMenu& menu)
    {
        offeredSnap = false;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            offeredSnap |= it.getItem().subMenu != nullptr;
        return chosen;
    };
    releaseMouseOver (ruler, ruler, centre, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (offeredSnap);
    EXPECT_DOUBLE_EQ (layout().waveformViewStart.get(), 0.25);
    EXPECT_DOUBLE_EQ (layout().waveformViewEnd.get(), 0.5);
    chosen = WaveformZoom::zoomOutFullId;
    releaseMouseOver (ruler, ruler, centre, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (layout().getWaveformZoomFactor(), 1.0);
    chosen = WaveformZoom::setStartHereId;
    // The view was zoomed out first, so a tenth of the width means a tenth of the file. In the
    // earlier view of 0.25 to 0.5 the same click would have meant 0.275. The tolerance of 2 px
    // covers the integer division.
    releaseMouseOver (ruler, ruler, { w / 10, 10 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_NEAR (selected().startPoint.get(), 0.1, 2.0 / w);
}

} // namespace vexa
