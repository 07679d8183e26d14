#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

#include <functional>
#include <vector>

namespace vexa
{

class HostState;
class LayoutState;
class SelectedSampleState;

// The time ruler above the waveform: minutes, seconds and milliseconds while
// snap is off or at zero crossings, otherwise bars, beats and sixteenths
// counted from the start marker, with the snap divisions on top (the one a
// dragged marker will land on in the accent blue). A vertical drag or the
// wheel zooms, a sideways drag scrolls, the right button opens the marker
// and zoom menu. Message thread.
class Ruler : public ActionComponent,
              public juce::ChangeListener,
              public juce::SettableTooltipClient
{
public:
    Ruler();
    ~Ruler() override;

    void init() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // One tick: where, how high, its colour and its label (empty: none).
    struct Mark
    {
        double x = 0.0;
        int height = 0;
        juce::uint32 colour = 0;
        juce::String label;
    };
    // One snap division line; highlighted: where the dragged marker lands.
    struct Division
    {
        double x = 0.0;
        bool highlighted = false;
    };
    // What the ruler shows: the sample's length, the visible range (fractions
    // of it) and the width the marks are spread over.
    struct View
    {
        double lengthMs = 0.0, start = 0.0, end = 1.0;
        int width = 0;
    };

    // 1.5 s as "0:01.500".
    static juce::String formatTime (double seconds);
    // Sixteenths after the anchor as bars:beats.sixteenths from 0 (24 as "1:2.0").
    static juce::String formatMusical (double sixteenths);
    static std::vector<Mark> timeMarks (const View& view);
    static std::vector<Mark> musicalMarks (const View& view, double tempo, double anchorMs);
    // snappedMs: the dragged marker's snapped time to the nearest ms, or -1.
    static std::vector<Division> divisions (const View& view, double tempo, double multiplier, double anchorMs,
                                            bool dragging, juce::int64 snappedMs);

    // Whether the mark's label is drawn on a ruler of this width in this font.
    static bool showsLabel (const Mark& mark, const juce::Font& font, int width);

    // The menu is shown synchronously; tests replace it.
    std::function<int (const juce::PopupMenu&)> showMenu;

    double getAnchorFraction() const noexcept { return anchorFraction; }

    static constexpr const char* helpTitle = "Time Ruler";
    static constexpr const char* helpText =
        "Shows sample time in mm:ss:ms format when snap is off. Shows time in note divisions in relation to start point "
        "when snap is set to a note division. Mousewheel or drag vertically to zoom. Drag horizontally to scroll.";
    static constexpr int clipRight = 25;
    static constexpr int longTick = 12, shortTick = 7;
    static constexpr double minTimeSpacing = 20.0, minBarSpacing = 20.0, minDivisionSpacing = 5.0;
    static constexpr double msPerWholeNote = 240000.0;
    static constexpr juce::uint32 tickColour = Palette::mid, tickBeforeAnchorColour = Palette::grey2b,
                                  divisionColour = Palette::greyCe, snappedDivisionColour = Palette::accent, labelColour = Palette::grey99;

private:
    View currentView() const;
    double tempo() const;
    double positionAt (int x) const;

    int lastDragY = 0;
    double anchorMs = 0.0;
    double anchorFraction = 0.0;
    LayoutState* layout = nullptr;
    SelectedSampleState* selected = nullptr;
    HostState* host = nullptr;
    double mouseDownPosition = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ruler)
};

} // namespace vexa
