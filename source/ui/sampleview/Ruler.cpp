/*
 * Turns the visible part of a sample into pixel positions and paints them as ticks, labels and
 * snap divisions. On each paint, currentView() gathers length, view range and width, the snap
 * setting selects timeMarks() or musicalMarks(), and in the musical case divisions() adds its
 * lines. These builders are static and work from their arguments alone. The mouse handlers go the
 * other way: positionAt() turns a pixel into a fraction of the sample for WaveformZoom. The state
 * pointers stay null until init() has run, and painting and zooming do nothing before that.
 */
#include "ui/sampleview/Ruler.h"

#include "controller/AppActions.h"
#include "controller/SampleEditActions.h"
#include "state/HostState.h"
#include "state/LayoutState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/sampleview/WaveformZoom.h"

#include <cmath>

namespace vexa
{

namespace
{
    constexpr float labelPointHeight = 8.0f;
    constexpr int labelY = 6, labelHeight = 10, timeLabelWidth = 40, musicalLabelWidth = 45, labelGap = 2;
    constexpr float divisionHeight = 2.0f, divisionThickness = 2.0f;
    // A bar is four beats of four sixteenths, so it lasts msPerWholeNote / tempo: 2000 ms at 120.
    constexpr int marksPerLabel = 4, sixteenthsPerBar = 16, sixteenthsPerBeat = 4;
} // namespace

Ruler::Ruler()
{
    // show() is not const, so it runs on a copy. It blocks until the menu closes and returns 0 if
    // nothing was picked.
    showMenu = [] (const juce::PopupMenu& menu)
    { return juce::PopupMenu (menu).show(); };
}

Ruler::~Ruler()
{
    // The pointers are null if init() never ran. Otherwise the states must outlive the ruler,
    // since they are called here.
    for (auto* broadcaster : std::initializer_list<juce::ChangeBroadcaster*> { layout, selected, host })
        if (broadcaster != nullptr)
            broadcaster->removeChangeListener (this);
}

void Ruler::init()
{
    auto& model = actions->getModel();
    layout = model.getLayoutState();
    selected = model.getSelectedSampleState();
    host = model.getHostState();
    for (auto* wrapper : std::initializer_list<ValueTreeWrapper*> { layout, selected, host })
    {
        wrapper->addChangeListener (this);
        wrapper->sendChangeMessage();
    }
    setTooltip (TRANS ("Time ruler"));
}

//==============================================================================
juce::String Ruler::formatTime (double seconds)
{
    // Rounding to whole milliseconds before splitting lets the carry reach the minutes: 59.9996 s
    // becomes 60000 ms and reads "1:00.000". Negative times read as zero.
    const auto totalMs = (juce::int64) std::llround (juce::jmax (0.0, seconds) * 1000.0);
    return juce::String (totalMs / 60000) + ":" + juce::String ((totalMs / 1000) % 60).paddedLeft ('0', 2) + "."
           + juce::String (totalMs % 1000).paddedLeft ('0', 3);
}

juce::String Ruler::formatMusical (double sixteenths)
{
    // Fractions of a sixteenth are dropped, so 0.5 reads "0:0.0" just like 0.
    const auto n = (juce::int64) sixteenths;
    return juce::String (n / sixteenthsPerBar) + ":" + juce::String ((n % sixteenthsPerBar) / sixteenthsPerBeat) + "."
           + juce::String (n % sixteenthsPerBeat);
}

std::vector<Ruler::Mark> Ruler::timeMarks (const View& view)
{
    std::vector<Mark> marks;
    const auto w = (double) view.width;
    // Milliseconds per pixel. With a width of 0 this is infinite or NaN, which the next check
    // rejects; the negated comparison is what catches NaN.
    const auto p = (view.lengthMs * view.end - view.lengthMs * view.start) / w;
    if (view.lengthMs <= 0.0 || view.width <= 0 || ! (p > 0.0) || ! std::isfinite (p))
        return marks;
    // The pixel of sample time 0, left of the ruler once the view is scrolled. A 10 s sample
    // viewed from 0.5 to 1 over 500 pixels has p = 10 and x0 = -500.
    const auto x0 = -(view.lengthMs * view.start) / p;

    // d is the pixels and s the seconds between ticks; both change together by factors of two.
    // Doubling ends with d from 20 to below 40, halving with d above 10 and up to 20. At p = 10, d
    // goes 100, 50, 25, 12.5 and s ends at 0.125.
    auto d = 1000.0 / p, s = 1.0;
    if (d < minTimeSpacing)
        while (d < minTimeSpacing)
        {
            d *= 2.0;
            s *= 2.0;
        }
    else
        while (d > minTimeSpacing)
        {
            d /= 2.0;
            s /= 2.0;
        }

    // Ticks are counted from sample time 0, not from the view's edge, so labels keep their times
    // while scrolling. With x0 = -500 and d = 12.5, g is 40: x is 0, time is 5 s and phase is 0,
    // which gives a label.
    const auto g = (juce::int64) (-x0 / d);
    auto x = (double) g * d + x0;
    auto time = (double) g * s;
    auto phase = (int) (g % marksPerLabel);
    auto height = longTick;
    for (; x < w; x += d, time += s, phase = (phase + 1) % marksPerLabel)
    {
        // A mark at or left of the edge gets no tick but keeps its label, whose text can still
        // reach into view.
        Mark mark { x, x > 0.0 ? height : 0, tickColour, phase == 0 ? formatTime (time) : juce::String() };
        if (mark.height > 0 || mark.label.isNotEmpty())
            marks.push_back (mark);
        if (phase == 0)
            height = shortTick;
        else if (phase == marksPerLabel - 1)
            height = longTick;
    }
    return marks;
}

std::vector<Ruler::Mark> Ruler::musicalMarks (const View& view, double tempo, double anchorMs)
{
    std::vector<Mark> marks;
    const auto w = (double) view.width;
    const auto p = (view.lengthMs * view.end - view.lengthMs * view.start) / w;
    if (view.lengthMs <= 0.0 || view.width <= 0 || ! (p > 0.0) || ! std::isfinite (p) || ! (tempo > 0.0))
        return marks;
    const auto x0 = -(view.lengthMs * view.start) / p;

    // b is the pixels and q the sixteenths per mark, starting from one bar. Halving and then
    // doubling leaves b from 20 to below 40. At tempo 120 and p = 10, b goes 200, 100, 50, 25,
    // 12.5 and back to 25, with q = 2.
    auto b = msPerWholeNote / tempo / p, q = (double) sixteenthsPerBar;
    while (b > minBarSpacing)
    {
        b /= 2.0;
        q /= 2.0;
    }
    while (b < minBarSpacing)
    {
        b *= 2.0;
        q *= 2.0;
    }

    // The anchor's pixel. Both branches step a whole number of marks from it to the left edge, so
    // one mark falls on the anchor. With a = 60 and b = 25, k0 is 2: marks fall at 10, 35 and 60,
    // numbered from u = -2 to 0.
    const auto a = anchorMs / p + x0;
    juce::int64 k0 = 0;
    double x = 0.0, u = 0.0;
    if (a >= 0.0)
    {
        k0 = (juce::int64) (a / b);
        x = a - (double) k0 * b;
        u = -(double) k0;
    }
    else
    {
        k0 = (juce::int64) (-a / b);
        x = (double) k0 * b + a;
        u = (double) k0;
    }
    // k0 and u have the same parity, so the anchor itself is even and gets a long tick.
    auto even = k0 % 2 == 0;
    auto value = u * q;
    juce::String lastLabel;
    // q is 16 times a power of two, so the repeated addition stays exact and value is exactly 0 at
    // the anchor.
    for (; x < w; x += b, value += q, even = ! even)
    {
        Mark mark { x, x > 0.0 ? (even ? longTick : shortTick) : 0, value >= 0.0 ? tickColour : tickBeforeAnchorColour, {} };
        if (even && value >= 0.0)
        {
            const auto text = formatMusical (value);
            // When q is below 0.5, neighbouring even marks can truncate to the same text. With q =
            // 0.25 they stand at 0, 0.5 and 1, and the one at 0.5 stays blank.
            if (text != lastLabel)
                mark.label = lastLabel = text;
        }
        if (mark.height > 0 || mark.label.isNotEmpty())
            marks.push_back (mark);
    }
    return marks;
}

std::vector<Ruler::Division> Ruler::divisions (const View& view, double tempo, double multiplier, double anchorMs,
                                               bool dragging, juce::int64 snappedMs)
{
    std::vector<Division> lines;
    const auto w = (double) view.width;
    const auto p = (view.lengthMs * view.end - view.lengthMs * view.start) / w;
    if (view.lengthMs <= 0.0 || view.width <= 0 || ! (p > 0.0) || ! std::isfinite (p) || ! (tempo > 0.0)
        || ! (multiplier > 0.0))
        return lines;
    const auto x0 = -(view.lengthMs * view.start) / p;

    // g is the pixels and e the milliseconds per division. They are only ever doubled, so the
    // lines are never finer than the snap setting. At tempo 120, multiplier 16 and p = 50, 2.5
    // pixels and 125 ms become 5 pixels and 250 ms.
    auto g = msPerWholeNote / tempo / p / multiplier;
    auto e = msPerWholeNote / tempo / multiplier;
    while (g < minDivisionSpacing)
    {
        g *= 2.0;
        e *= 2.0;
    }

    const auto a = anchorMs / p + x0;
    // The first line at or left of x = -1, counted from the anchor.
    auto k = (juce::int64) std::floor ((-1.0 - a) / g);
    // x is computed afresh from k each time, so rounding errors do not add up along the ruler.
    for (auto x = a + (double) k * g; x < w; ++k, x = a + (double) k * g)
    {
        // During a drag a line at the very left edge is kept, so that it can be highlighted too.
        if (! (dragging ? x > -1.0 : x > 0.0))
            continue;
        // Both times are rounded to whole milliseconds, which makes the equality test usable. A
        // snapped time between the drawn lines highlights none.
        const auto time = std::llround (anchorMs + (double) k * e);
        lines.push_back ({ x, dragging && snappedMs >= 0 && time == snappedMs });
    }
    return lines;
}

//==============================================================================
Ruler::View Ruler::currentView() const
{
    View view;
    if (layout == nullptr || selected == nullptr)
        return view;
    view.lengthMs = (double) selected->sampleLength.get();
    view.start = layout->waveformViewStart.get();
    view.end = layout->waveformViewEnd.get();
    view.width = getWidth();
    return view;
}

double Ruler::tempo() const
{
    if (selected == nullptr)
        return 0.0;
    // A looped sample is measured in its own tempo, others in the host's. A result of 0 makes the
    // musical builders return nothing.
    return selected->loop.get() ? selected->sampleBPM.get() : (host != nullptr ? host->tempo.get() : 0.0);
}

// At width 500 a label must end at pixel 475 or before.
bool Ruler::showsLabel (const Mark& mark, const juce::Font& font, int width)
{
    // The drawing stops short of the right edge: a label that would run into
    // that edge is left out rather than cut in the middle of its time.
    return mark.label.isNotEmpty()
        && mark.x + labelGap + font.getStringWidthFloat (mark.label) <= (double) (width - clipRight);
}

void Ruler::paint (juce::Graphics& g)
{
    if (selected == nullptr)
        return;
    const auto view = currentView();
    if (view.lengthMs <= 0.0)
        return;
    g.reduceClipRegion (0, 0, getWidth() - clipRight, getHeight());
    const auto labelFont = fonts->withPointHeight (EmbeddedFonts::signikaRegular13, labelPointHeight);
    g.setFont (labelFont);

    const auto setting = (int) selected->snapSetting.get();
    const auto musical = setting > SelectedSampleState::snapZero;
    // The anchor stays put while a marker is dragged; otherwise the marks would slide along with
    // the start marker and the snap target would move too.
    if (musical && ! selected->markerDragActive)
    {
        anchorFraction = selected->startPoint.get();
        anchorMs = view.lengthMs * anchorFraction;
    }

    const auto marks = musical ? musicalMarks (view, tempo(), anchorMs) : timeMarks (view);
    const auto labelWidth = musical ? musicalLabelWidth : timeLabelWidth;
    for (const auto& mark : marks)
    {
        g.setColour (juce::Colour (mark.colour));
        if (mark.height > 0)
            g.fillRect ((float) mark.x, 0.0f, 1.0f, (float) mark.height);
        if (showsLabel (mark, labelFont, getWidth()))
        {
            // The ticks' dark grey cannot be read on the strip: the labels take the strip's text grey.
            g.setColour (juce::Colour (labelColour));
            g.drawText (mark.label, juce::Rectangle<float> ((float) mark.x + labelGap, labelY, labelWidth, labelHeight),
                        juce::Justification::topLeft, true);
        }
    }
    if (! musical)
        return;

    const auto dragging = selected->markerDragActive;
    juce::int64 snappedMs = -1;
    // With Alt held, snappedMs stays -1 and no line is highlighted. The snap uses the frozen
    // anchor, the same origin the lines are counted from.
    if (dragging && ! selected->markerDragAltHeld && actions != nullptr)
    {
        const auto marker = selected->markerDragIsStart ? selected->startPoint.get() : selected->endPoint.get();
        snappedMs = std::llround (view.lengthMs * actions->getSampleEdits().snapPosition (marker, anchorFraction, false));
    }
    for (const auto& line : divisions (view, tempo(), selected->getSnapBeatMultiplier(), anchorMs, dragging, snappedMs))
    {
        g.setColour (juce::Colour (line.highlighted ? snappedDivisionColour : divisionColour));
        g.fillRect ((float) line.x - divisionThickness / 2.0f, 0.0f, divisionThickness, divisionHeight);
    }
}

//==============================================================================
void Ruler::mouseEnter (const juce::MouseEvent&)
{
    showHelp (TRANS (Ruler::helpTitle), TRANS (Ruler::helpText));
}

void Ruler::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

// The result is a fraction of the whole sample, not of the view: with a view from 0.5 to 1, the
// middle pixel gives 0.75. It is not clamped, so an x outside the ruler gives a position outside
// the view.
double Ruler::positionAt (int x) const
{
    if (layout == nullptr)
        return 0.0;
    const auto start = layout->waveformViewStart.get();
    return start + (double) x / juce::jmax (1, getWidth()) * (layout->waveformViewEnd.get() - start);
}

void Ruler::mouseDown (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    mouseDownPosition = positionAt (e.x);
    lastDragY = e.y;
}

void Ruler::mouseDrag (const juce::MouseEvent& event)
{
    // Drags that began on another component are ignored, so event.x and event.y are already in the
    // ruler's coordinates.
    if (layout == nullptr || event.eventComponent != this)
        return;
    const auto dy = lastDragY - event.y;
    lastDragY = event.y;
    const auto range = layout->waveformViewEnd.get() - layout->waveformViewStart.get();
    // Moving up 30 pixels gives an amount of 0.5 / range, which grows as the view narrows. A
    // sideways move has dy = 0 but must still call zoom: the grabbed position then goes with a new
    // place on the ruler, which scrolls.
    WaveformZoom::zoom (0.5 / range * dy / 30.0, mouseDownPosition, (double) event.x / juce::jmax (1, getWidth()), *layout);
}

void Ruler::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (layout == nullptr)
        return;
    const auto e = event.getEventRelativeTo (this);
    const auto range = layout->waveformViewEnd.get() - layout->waveformViewStart.get();
    // A deltaY of 0.5 counts like a 30-pixel upward drag. The fixed point is the position under
    // the pointer now, not the one from mouseDown.
    WaveformZoom::zoom (wheel.deltaY * 60.0 * (0.5 / range) / 30.0, positionAt (e.x), (double) e.x / juce::jmax (1, getWidth()),
                        *layout);
}

void Ruler::mouseUp (const juce::MouseEvent& event)
{
    if (actions == nullptr || ! event.mods.isPopupMenu())
        return;
    // Taken before the menu opens, because the pointer moves while an item is being chosen.
    const auto position = positionAt (event.getEventRelativeTo (this).x);
    // The menu runs its own message loop, during which the ruler can be deleted. No member may be
    // touched until this pointer has been checked.
    const juce::Component::SafePointer<Ruler> self (this);
    const auto chosen = showMenu (WaveformZoom::createWaveformMenu (false, 0));
    if (self == nullptr)
        return;
    WaveformZoom::performMenuItem (*actions, chosen, position, juce::ModifierKeys::getCurrentModifiers().isAltDown());
}

} // namespace vexa
