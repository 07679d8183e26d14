#pragma once

#include "ui/kit/Palette.h"
#include "ui/sampleview/AudioThumbnailGradient.h"
#include "ui/sampleview/DownloadingPreviewOverlay.h"
#include "ui/kit/ActionComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vexa
{

class AudioLibraryItem;
class HostState;
class LayoutState;
class SelectedSampleState;

// The selected sample's waveform: the gradient thumbnail over the visible
// part of the file, the snap grid and the play head. Clicks play from the
// clicked place or (with Ctrl) set a marker; vertical drags, the wheel and
// pinches zoom and scroll; the right button opens the marker, snap and zoom
// menu. A store sample not yet downloaded shows its preview. Message thread;
// the host-parameter callbacks only raise a flag.
class WaveformView : public ActionComponent,
                     public juce::ChangeListener,
                     public juce::AudioProcessorValueTreeState::Listener,
                     private juce::Timer
{
public:
    WaveformView();
    ~WaveformView() override;

    void init() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;

    // The file position (0..1) at this x of the view.
    double positionAt (double x) const;
    // The play-head strip: placed at x, or hidden. Only the strip repaints.
    void showPlayHead (float x);
    void hidePlayHead();
    bool isPlayHeadShown() const { return playHead.isVisible(); }
    juce::Rectangle<int> getPlayHeadBounds() const { return playHead.getBounds(); }

    AudioThumbnailGradient& getThumbnail() noexcept { return thumbnail; }
    DownloadingPreviewOverlay& getPreviewOverlay() noexcept { return previewOverlay; }
    const juce::String& getCurrentPath() const noexcept { return currentPath; }

    // The menu's choice; a test or the menu's caller hands it in.
    void performMenuItem (int itemId, double position, bool altHeld);
    // Shows the menu synchronously; tests replace it.
    std::function<int (const juce::PopupMenu&)> showMenu;

    static constexpr int parameterPollMs = 50;
    static constexpr int loadDelayMs = 50;
    static constexpr int cacheSize = 5;
    static constexpr juce::uint32 playHeadColour = Palette::warning;
    static constexpr juce::uint32 gridColour = Palette::mid, snappedGridColour = Palette::lighter;
    static constexpr double minGridSpacing = 5.0;

private:
    void timerCallback() override;
    void load();
    void previewArrived();
    void setSourceFile (const juce::File& file);
    void drawGrid (juce::Graphics&);
    void zoomBy (double delta, double anchor, double fraction);
    void releasePlain (const juce::MouseEvent&);

    double gridOrigin = 0.0;
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache { cacheSize };
    AudioThumbnailGradient thumbnail { AudioThumbnailGradient::samplesPerPoint, formatManager, thumbnailCache };
    juce::DrawableRectangle playHead;
    LayoutState* layout = nullptr;
    SelectedSampleState* selected = nullptr;
    HostState* host = nullptr;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::String currentPath;
    juce::Time currentFileTime;
    juce::int64 currentFileSize = -1;
    double viewStart = 0.0, viewEnd = 1.0;
    double dragAnchor = 0.5;
    int lastMouseY = 0;
    bool mouseMoved = false;
    std::atomic<bool> repaintPending { false };
    DownloadingPreviewOverlay previewOverlay;
    std::shared_ptr<AudioLibraryItem> followedItem;
    bool sourceLoaded = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WaveformView)
    JUCE_DECLARE_NON_COPYABLE (WaveformView)
};

} // namespace vexa
