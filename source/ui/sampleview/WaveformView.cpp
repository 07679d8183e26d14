/*
 * Draws the selected sample's waveform with its grid, and turns the mouse into zooming, scrolling,
 * playing and marker edits. A new selection reaches load(), which picks the file and opens it
 * after a short delay; for an online item whose file is not there yet, previewArrived() opens it
 * once it can be read. The visible range lives in the layout state, and viewStart and viewEnd are
 * local copies that the mouse handlers and the waveform drawing use. Gain and fade changes only
 * raise a flag, which the timer turns into a repaint.
 */
#include "ui/sampleview/WaveformView.h"

#include "controller/AppActions.h"
#include "controller/SampleEditActions.h"
#include "controller/SamplerActions.h"
#include "engine/HostParameters.h"
#include "state/HostState.h"
#include "state/LayoutState.h"
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/sampleview/WaveformZoom.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    constexpr const char* helpTitle = "Sample Waveform";
    constexpr const char* helpText = "This is the currently loaded sample's waveform. Double-click to play from mouse cursor position. "
                                     "Click+drag vertically to zoom. Click+drag horizontally to scroll.";
    constexpr float dimming = 5.0f / 7.0f;

    // Prefers the item that is selected now, if its id matches, and falls back to the list's
    // cache. The result can be null, which load() has to handle.
    std::shared_ptr<AudioLibraryItem> findItem (AppActions& actions, int fileId)
    {
        auto selectedItem = actions.getModel().getSelectedItem();
        if (selectedItem != nullptr && selectedItem->getListId() == fileId)
            return selectedItem;
        return actions.getSampleList().getCachedItem (fileId);
    }
} // namespace

WaveformView::WaveformView()
{
    formatManager.registerBasicFormats();
    playHead.setFill (juce::Colour (playHeadColour));
    // The play head lies over the waveform, so clicks on it must go through to the view.
    playHead.setInterceptsMouseClicks (false, false);
    addChildComponent (playHead);
    // Held in a function object so that the way a menu is shown can be replaced. The copy is
    // needed because show() is not const.
    showMenu = [] (const juce::PopupMenu& menu)
    { return juce::PopupMenu (menu).show(); };
}

WaveformView::~WaveformView()
{
    stopTimer();
    if (selected != nullptr)
        selected->removeChangeListener (this);
    if (layout != nullptr)
        layout->removeChangeListener (this);
    if (parameters != nullptr)
        for (const auto* id : { &HostParameters::gain, &HostParameters::fadeIn, &HostParameters::fadeOut })
            parameters->removeParameterListener (*id, this);
    if (followedItem != nullptr)
        followedItem->removeChangeListener (this);
    thumbnail.removeChangeListener (this);
    // Dropped after the listener is removed, so letting go of the source cannot call back into a
    // view being destroyed.
    thumbnail.setSource (nullptr);
}

void WaveformView::init()
{
    auto& model = actions->getModel();
    selected = model.getSelectedSampleState();
    layout = model.getLayoutState();
    host = model.getHostState();
    thumbnail.addChangeListener (this);
    selected->addChangeListener (this);
    layout->addChangeListener (this);
    viewStart = layout->waveformViewStart.get();
    viewEnd = layout->waveformViewEnd.get();
    parameters = actions->getParameterState();
    if (parameters != nullptr)
        for (const auto* id : { &HostParameters::gain, &HostParameters::fadeIn, &HostParameters::fadeOut })
            parameters->addParameterListener (*id, this);
    addAndMakeVisible (previewOverlay);
    // addAndMakeVisible() has just shown the overlay; it stays hidden until load() or
    // previewArrived() finds a reason to show it.
    previewOverlay.setVisible (false);
    startTimer (parameterPollMs);
    // Called directly, because registering as a listener does not report a sample that is already
    // selected.
    load();
}

void WaveformView::resized()
{
    previewOverlay.setBounds (getLocalBounds());
}

void WaveformView::parameterChanged (const juce::String&, float)
{
    // May be called on the audio thread, where a component must not be repainted, so this only
    // leaves a flag for the timer.
    repaintPending = true;
}

void WaveformView::timerCallback()
{
    // Read and cleared in one step: several changes between two ticks cost one repaint, and a
    // change arriving meanwhile is kept for the next tick.
    if (repaintPending.exchange (false))
        repaint();
}

void WaveformView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &thumbnail)
        repaint();
    else if (source == selected)
        load();
    else if (source == layout)
    {
        // The layout state also reports changes that have nothing to do with the view, and
        // zoomBy() has already copied its own; neither needs a repaint here.
        if (layout->waveformViewStart.get() != viewStart || layout->waveformViewEnd.get() != viewEnd)
        {
            viewStart = layout->waveformViewStart.get();
            viewEnd = layout->waveformViewEnd.get();
            repaint();
        }
    }
    else if (followedItem != nullptr && source == followedItem.get())
        previewArrived();
}

void WaveformView::load()
{
    if (actions == nullptr || selected == nullptr)
        return;
    auto item = findItem (*actions, selected->sampleId.get());
    if (item != nullptr && item != followedItem)
    {
        // Local items were never listened to, but removing a listener that is not registered does
        // no harm.
        if (followedItem != nullptr)
            followedItem->removeChangeListener (this);
        followedItem = item;
        // Lets previewArrived() try to open the new item's file, whatever happened with the item
        // before.
        sourceLoaded = false;
        if (item->isOnline())
        {
            item->addChangeListener (this);
            if (! item->getPreviewFile().existsAsFile())
                previewOverlay.setVisible (true);
            const auto canPreview = item->getPreviewUrl().isNotEmpty() && ! item->hasDownloadFailed();
            previewOverlay.setMessage (! canPreview, ! item->hasDownloadFailed());
        }
    }
    if (item != nullptr && (! item->isOnline() || item->getPreviewFile().existsAsFile()))
        previewOverlay.setVisible (false);

    const auto remote = item != nullptr && (item->isOnline() || item->isDownloading());
    // Items that are online or still downloading are drawn from their preview, others from the
    // sample file itself.
    const auto path = remote ? selected->previewPath.get() : selected->samplePath.get();
    // juce::File expects an absolute path; anything else becomes an empty file, which counts as
    // not existing below.
    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    // A file replaced under the same name is a different file.
    const auto sameFile = path == currentPath && file.getLastModificationTime() == currentFileTime && file.getSize() == currentFileSize;
    // Without channels nothing has been drawn from the file yet, so the same file is tried again.
    if (sameFile && thumbnail.getNumChannels() > 0)
        return;

    // Stored before the delayed call is posted, because that call compares its file with this
    // path.
    currentPath = path;
    currentFileTime = file.getLastModificationTime();
    currentFileSize = file.getSize();
    if (path.isEmpty() || ! file.existsAsFile())
    {
        thumbnail.clear();
        return;
    }
    if (item == nullptr)
        return;

    // Posted, so a burst of selections opens only the last file; the view
    // may be gone by then.
    juce::Component::SafePointer<WaveformView> safeThis (this);
    juce::Timer::callAfterDelay (loadDelayMs,
                                 [safeThis, file]
                                 {
                                     // If A and then B are selected within the delay, A's call
                                     // finds B's path here and does nothing.
                                     if (safeThis != nullptr && safeThis->currentPath == file.getFullPathName())
                                         safeThis->setSourceFile (file);
                                 });
}

void WaveformView::setSourceFile (const juce::File& file)
{
    // Opened once only to learn whether a registered format can read the file; a file that cannot
    // be read leaves an empty waveform.
    std::unique_ptr<juce::AudioFormatReader> test (formatManager.createReaderFor (file));
    if (test == nullptr)
    {
        thumbnail.clear();
        return;
    }
    test.reset();
    // The second argument makes the file's modification time part of the source's hash, so a file
    // replaced under the same name is not taken for the old one.
    thumbnail.setSource (new juce::FileInputSource (file, true));
    sourceLoaded = true;
}

// Runs at each change the followed online item reports. Until a source is loaded it tries to open
// the file; a failed download brings up the overlay's message instead.
void WaveformView::previewArrived()
{
    auto& item = *followedItem;
    if (! sourceLoaded && ! item.hasDownloadFailed())
    {
        const auto path = item.getPreviewUrl().isNotEmpty() ? selected->previewPath.get() : selected->samplePath.get();
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        // The reader is only a probe and is gone again before the source is made. If the file
        // cannot be read yet, nothing changes and the item's next report tries again.
        if (std::unique_ptr<juce::AudioFormatReader> (formatManager.createReaderFor (file)) != nullptr)
        {
            currentPath = path;
            thumbnail.setSource (new juce::FileInputSource (file, true));
            previewOverlay.setVisible (false);
            sourceLoaded = true;
        }
    }
    else if (item.hasDownloadFailed())
    {
        previewOverlay.setMessage (true, item.getPreviewUrl().isEmpty());
        previewOverlay.setVisible (true);
    }
}

// Maps a pixel to a position in the sample, where 0 is its start and 1 its end. In a view 400 wide
// showing 0.2 to 0.6, x = 100 gives 0.25 * 0.4 + 0.2 = 0.3. Pixels outside the view are not
// clamped.
double WaveformView::positionAt (double x) const
{
    const auto w = juce::jmax (1, getWidth());
    return x / w * (viewEnd - viewStart) + viewStart;
}

void WaveformView::showPlayHead (float x)
{
    // The corners are top left, top right and bottom left, which makes an upright bar 2 pixels
    // wide.
    const juce::Parallelogram<float> shape ({ x, 0.0f }, { x + 2.0f, 0.0f }, { x, (float) getHeight() });
    if (playHead.getRectangle() != shape)
        playHead.setRectangle (shape);
    playHead.setVisible (true);
}

void WaveformView::hidePlayHead()
{
    playHead.setVisible (false);
}

void WaveformView::paint (juce::Graphics& g)
{
    auto background = getLookAndFeel().findColour (VexaLookAndFeel::sampleViewBackgroundColourId);
    background = juce::Colour::fromFloatRGBA (background.getFloatRed() * dimming, background.getFloatGreen() * dimming,
                                              background.getFloatBlue() * dimming, background.getFloatAlpha());
    g.setColour (background);
    g.fillRect (0, 1, getWidth(), getHeight() - 2);
    if (thumbnail.getNumChannels() == 0 || selected == nullptr)
        return;

    const auto fadeIn = actions != nullptr ? actions->getFadeIn() : 0.0f;
    const auto fadeOut = actions != nullptr ? actions->getFadeOut() : 0.0f;
    thumbnail.setMarkersAndFades (selected->startPoint.get(), selected->endPoint.get(), fadeIn, fadeOut);

    if (selected->snapSetting.get() > SelectedSampleState::snapZero)
    {
        // The grid starts at the start marker, but keeps its origin during a drag; otherwise the
        // lines would move along with the marker that is to snap to them.
        if (! selected->markerDragActive)
            gridOrigin = selected->startPoint.get();
        drawGrid (g);
    }

    auto zoom = 1.0f;
    if (parameters != nullptr)
        if (auto* gain = parameters->getRawParameterValue (HostParameters::gain))
            zoom = gain->load();
    // The visible share of the sample becomes a time range: for 10 seconds and a view from 0.2 to
    // 0.6, 2 to 6 seconds are drawn.
    const auto total = thumbnail.getTotalLength();
    thumbnail.drawChannels (g, { 0, 3, getWidth(), getHeight() - 6 }, total * viewStart, total * viewEnd, zoom);
}

// Draws the snap lines from a step in time and the matching spacing in pixels. For a length of
// 4000, fully visible in 800 pixels, one pixel is 5; tempo 120 with a multiplier of 4 gives a step
// of 500 and a spacing of 100 pixels.
void WaveformView::drawGrid (juce::Graphics& g)
{
    const auto length = (double) selected->sampleLength.get();
    const auto w = (double) juce::jmax (1, getWidth());
    if (length <= 0.0)
        return;
    const auto t0 = length * layout->waveformViewStart.get();
    const auto msPerPixel = (length * layout->waveformViewEnd.get() - t0) / w;
    if (msPerPixel <= 0.0)
        return;
    // A looped sample is measured by its own tempo, any other by the host's. Without a positive
    // tempo there is no grid, which also avoids dividing by zero.
    const auto tempo = selected->loop.get() ? selected->sampleBPM.get() : host->tempo.get();
    if (tempo <= 0.0)
        return;
    auto step = 240000.0 / tempo / selected->getSnapBeatMultiplier();
    auto spacing = step / msPerPixel;
    // Lines too close together are thinned by doubling. Step and spacing must grow together, or
    // the times would no longer match the pixels.
    while (spacing < minGridSpacing)
    {
        step *= 2.0;
        spacing *= 2.0;
    }
    const auto origin = gridOrigin * length;
    // Index of the first line to consider, counted from the origin and cut towards zero. With 5
    // per pixel, spacing 100, origin 200 and the view starting at 1000, 1.6 becomes 1: the line at
    // time 700, 60 pixels left of the view, so no visible line is missed.
    const auto u = (double) (juce::int64) (-(origin / msPerPixel - t0 / msPerPixel) / spacing);
    auto x = u * spacing + (origin - t0) / msPerPixel;
    auto time = u * step + origin;
    const auto dragging = selected->markerDragActive;
    const auto marker = selected->markerDragIsStart ? selected->startPoint.get() : selected->endPoint.get();
    // Both sides are rounded to whole units before they are compared, so a tiny difference between
    // the snapped position and the line's time does not lose the highlight.
    const auto snapped = juce::roundToInt (length * actions->getSampleEdits().snapPosition (marker, gridOrigin, false));
    while (x < w)
    {
        const auto highlighted = dragging && ! selected->markerDragAltHeld && juce::roundToInt (time) == snapped;
        // A line exactly on the left edge is drawn only during a drag, when the marker may snap to
        // it.
        if (dragging ? x > -1.0 : x > 0.0)
        {
            g.setColour (juce::Colour (highlighted ? snappedGridColour : gridColour));
            g.fillRect ((float) x - 1.0f, 0.0f, 2.0f, (float) getHeight());
        }
        x += spacing;
        time += step;
    }
}

void WaveformView::mouseEnter (const juce::MouseEvent&)
{
    showHelp (TRANS (helpTitle), TRANS (helpText));
}
void WaveformView::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

void WaveformView::mouseDown (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    lastMouseY = e.y;
    mouseMoved = false;
    // The position under the pointer at the press is what the drag then holds on to.
    dragAnchor = positionAt (e.x);
}

// Zooms so that the position anchor lies at fraction of the view's width, 0 being the left edge
// and 1 the right.
void WaveformView::zoomBy (double delta, double anchor, double fraction)
{
    if (layout == nullptr)
        return;
    WaveformZoom::zoom (delta, anchor, fraction, *layout);
    // Events of one gesture may arrive before the state's change message.
    viewStart = layout->waveformViewStart.get();
    viewEnd = layout->waveformViewEnd.get();
    repaint();
}

void WaveformView::mouseDrag (const juce::MouseEvent& event)
{
    mouseMoved = event.getDistanceFromDragStart() > 0;
    if (event.eventComponent != this)
        return;
    const auto dy = lastMouseY - event.y;
    lastMouseY = event.y;
    // Dragging up zooms in, faster the closer the view already is: with 0.2 to 0.6 visible, 30
    // pixels give 0.5 / 0.4 = 1.25. The anchor follows the pointer's x, so the same call also
    // scrolls sideways.
    zoomBy (0.5 / (viewEnd - viewStart) * dy / 30.0, dragAnchor, (double) event.x / juce::jmax (1, getWidth()));
}

void WaveformView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto e = event.getEventRelativeTo (this);
    const auto fraction = (double) e.x / juce::jmax (1, getWidth());
    const auto range = viewEnd - viewStart;
    // The horizontal wheel scrolls by shifting the anchor: with 0.2 to 0.6 visible, the pointer at
    // the middle and deltaX 0.1, position 0.36 instead of 0.4 is put under the pointer.
    zoomBy (wheel.deltaY * 60.0 * (0.5 / range) / 30.0, (fraction - wheel.deltaX) * range + viewStart, fraction);
}

void WaveformView::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (scaleFactor == 1.0f)
        return;
    const auto e = event.getEventRelativeTo (this);
    dragAnchor = positionAt (e.x);
    zoomBy (scaleFactor - 1.0, dragAnchor, (double) e.x / juce::jmax (1, getWidth()));
}

void WaveformView::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != this || actions == nullptr || selected == nullptr)
        return;
    if (event.mods.isPopupMenu())
    {
        // Taken before the menu opens, so the chosen command acts where the click was made.
        const auto position = positionAt (event.x);
        const auto withSnap = layout->sampleInfoAreaSize.get() != LayoutState::large;
        const juce::Component::SafePointer<WaveformView> self (this);
        const auto chosen = showMenu (WaveformZoom::createWaveformMenu (withSnap, selected->snapSetting.get()));
        // The menu runs its own message loop, during which this view can be deleted; no member may
        // be touched before this check.
        if (self == nullptr)
            return;
        // Alt is read after the choice, so it counts when held while picking the item.
        performMenuItem (chosen, position, juce::ModifierKeys::getCurrentModifiers().isAltDown());
        return;
    }
    if (event.mods.isLeftButtonDown() && ! mouseMoved)
        releasePlain (event);
}

// A click without a drag: plain, it plays from that position; with Ctrl it sets the sample's end,
// with Ctrl and Shift its start. Alt is handed to the snapping.
void WaveformView::releasePlain (const juce::MouseEvent& event)
{
    const auto p = positionAt (event.getMouseDownPosition().x);
    if (! event.mods.isCtrlDown())
    {
        actions->startFromPosition (p);
        return;
    }
    const auto q = actions->getSampleEdits().snapPosition (p, selected->startPoint.get(), event.mods.isAltDown());
    const auto id = selected->sampleId.get();
    auto& sampler = actions->getSamplerActions();
    if (event.mods.isShiftDown())
    {
        // Saved only if the sampler accepted the position.
        if (sampler.setSampleStart (q))
            actions->getSampleEdits().saveSampleStart (id, q);
    }
    else if (sampler.setSampleEnd (q))
        actions->getSampleEdits().saveSampleEnd (id, q);
}

void WaveformView::performMenuItem (int itemId, double position, bool altHeld)
{
    if (actions != nullptr && selected != nullptr)
        WaveformZoom::performMenuItem (*actions, itemId, position, altHeld);
}

} // namespace vexa
