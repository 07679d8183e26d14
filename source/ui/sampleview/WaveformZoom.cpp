/*
 * Computes the visible range of a waveform as fractions of the file, and builds and carries out
 * the menu that moves markers, sets snapping or changes that range. Zooming reads the current
 * range from the layout state, passes it through a calculation free of side effects, and writes
 * the result back. Menu choices come back as item ids and are turned into calls on the layout
 * state, the sampler actions or the sample edits.
 */
#include "ui/sampleview/WaveformZoom.h"

#include "controller/AppActions.h"
#include "controller/Menus.h"
#include "controller/SampleEditActions.h"
#include "controller/SamplerActions.h"
#include "state/LayoutState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"

namespace vexa
{

juce::Range<double> WaveformZoom::zoomedRange (double start, double end, double delta, double anchor, double fraction)
{
    // A view of 0.25 to 0.75 has factor 2; a delta of 2 makes it 4, so the width becomes 0.25.
    // With anchor 0.5 and fraction 0.5 the result is 0.375 to 0.625.
    const auto factor = juce::jlimit (1.0, maxZoom, 1.0 / (end - start) + delta);
    if (factor <= 1.0)
        return { 0.0, 1.0 };
    const auto width = 1.0 / factor;
    auto newStart = anchor - width * fraction;
    // At either end of the file the range is shifted rather than narrowed, so the width holds but
    // the anchor may leave its place under the mouse.
    if (newStart < 0.0)
        newStart = 0.0;
    else if (newStart + width > 1.0)
        newStart = 1.0 - width;
    return { newStart, newStart + width };
}

void WaveformZoom::zoom (double delta, double anchor, double fraction, LayoutState& layout)
{
    const auto range = zoomedRange (layout.waveformViewStart.get(), layout.waveformViewEnd.get(), delta, anchor, fraction);
    layout.setWaveformViewRange (range.getStart(), range.getEnd());
}

juce::PopupMenu WaveformZoom::createWaveformMenu (bool withSnap, int snapSetting)
{
    juce::PopupMenu menu;
    if (withSnap)
    {
        menu.addSubMenu (TRANS ("Snap"), Menus::createSnapMenu (snapSetting), true, nullptr, snapSetting != 0);
        menu.addSeparator();
    }
    menu.addItem (setStartHereId, TRANS ("Set start marker here"));
    menu.addItem (setEndHereId, TRANS ("Set end marker here"));
    menu.addSeparator();
    menu.addItem (resetStartId, TRANS ("Reset start marker to start"));
    menu.addItem (resetEndId, TRANS ("Reset end marker to end"));
    menu.addSeparator();
    menu.addItem (zoomToMarkersId, TRANS ("Zoom to markers"));
    menu.addItem (zoomOutFullId, TRANS ("Zoom out full"));
    return menu;
}

void WaveformZoom::performMenuItem (AppActions& actions, int itemId, double position, bool altHeld)
{
    auto* layout = actions.getModel().getLayoutState();
    auto* selected = actions.getModel().getSelectedSampleState();
    // A dismissed menu returns 0, which would otherwise reach the default case and be stored as a
    // snap setting.
    if (layout == nullptr || selected == nullptr || itemId == 0)
        return;
    auto& sampler = actions.getSamplerActions();
    const auto snapped = [&]
    { return actions.getSampleEdits().snapPosition (position, selected->startPoint.get(), altHeld); };
    switch (itemId)
    {
        case zoomOutFullId:
            layout->setWaveformViewRange (0.0, 1.0);
            break;
        case zoomToMarkersId:
            layout->setWaveformViewRange (selected->startPoint.get(), selected->endPoint.get());
            break;
        case setStartHereId:
            sampler.setSampleStart (snapped());
            break;
        case setEndHereId:
            sampler.setSampleEnd (snapped());
            break;
        case resetStartId:
            sampler.setSampleStart (0.0);
            break;
        case resetEndId:
            sampler.setSampleEnd (1.0);
            break;
        default:
            // Every id without a case above is taken as a snap setting, so a new menu item needs
            // its own case.
            actions.getSampleEdits().setSnapSetting (itemId);
            break;
    }
}

} // namespace vexa
