#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

class AppActions;
class LayoutState;

// The one zoom operation on the visible part of the selected sample's
// waveform (the LAYOUT view range) and the waveform's marker and zoom menu,
// shared by the waveform and its ruler. Message thread.
class WaveformZoom
{
public:
    // Grows the zoom factor 1 / (end - start) by delta, limited to
    // [1, maxZoom], keeping the file position `anchor` at the relative x
    // `fraction` of the view.
    static void zoom (double delta, double anchor, double fraction, LayoutState& layout);
    // The range that zoom would write (start, end).
    static juce::Range<double> zoomedRange (double start, double end, double delta, double anchor, double fraction);

    // The marker and zoom menu, with the "Snap" submenu when asked.
    static juce::PopupMenu createWaveformMenu (bool withSnap, int snapSetting);
    // Acts on the menu's choice for the file position under the mouse (Alt
    // held: markers are placed unsnapped); 0 does nothing.
    static void performMenuItem (AppActions& actions, int itemId, double position, bool altHeld);

    static constexpr double maxZoom = 10000.0;
    enum MenuIds
    {
        zoomOutFullId = 1032,
        zoomToMarkersId = 1033,
        setStartHereId = 1034,
        setEndHereId = 1035,
        resetStartId = 1036,
        resetEndId = 1037
    };
};

} // namespace vexa
