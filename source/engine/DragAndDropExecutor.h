#pragma once

#include "engine/RenderSettings.h"
#include "engine/RenderTarget.h"
#include "engine/TimeStretchSampler.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace vexa
{

class AudioLibraryItem;
class ExternalFileDrag;
class MainLog;
class SettingsState;
class VexaModel;

// Hands the selected sample to the host by drag and drop: the library file
// itself, or a 24-bit WAV rendered with every edit the preview applies. A
// render starts a debounced moment after the last change that shapes the
// audio, runs on the "DragAndDropRenderer" thread through a sampler of its
// own in renderer mode, and writes a work file in "renders" of the user's
// private temporary folder, moved to its target (beside the library file or
// in the rendered-files folder) when the user drags it.
// Message thread, except the render thread's slices. The message thread never
// waits for the render: a changed target only bumps a generation the render
// thread checks between slices.
class DragAndDropExecutor : private juce::ChangeListener,
                            private juce::Timer,
                            private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int initialIntervalMs = 150;
    static constexpr int maximumIntervalMs = 450;
    static constexpr int sliceFrames = 8192;
    static constexpr int stopTimeoutMs = 2000;
    static constexpr double minimumRenderRate = 44100.0;
    static constexpr int parameterPollMs = 50;
    static constexpr const char* threadName = "DragAndDropRenderer";

    DragAndDropExecutor (VexaModel& model, SettingsState& settings, MainLog& log, ExternalFileDrag& drag);
    ~DragAndDropExecutor() override;

    void setSampler (TimeStretchSampler* previewSampler);
    // The processor's parameters: gain, filters, cutoffs and fades are read there.
    void setParameters (juce::AudioProcessorValueTreeState* parameters);
    // Starts following the model; until then every notification is ignored.
    void attachToModel();
    bool isAttached() const noexcept { return attached; }

    RenderSettings getRenderSettings() const;
    // Re-checks what a drag needs; a new target abandons a running render
    // and restarts the debounce.
    void settingsChanged();

    juce::String buildRenderedFileName (const AudioLibraryItem& item, const RenderSettings& settings) const;
    static juce::File getWorkFile (const juce::String& targetPath) { return RenderTarget::getWorkFile (targetPath); }
    static juce::File getRendersFolder() { return RenderTarget::getRendersFolder(); }

    // Drags the files that exist; returns them.
    juce::StringArray dragRawFiles (const juce::StringArray& files);
    // Drags the library files when nothing needs rendering, else the
    // finished render of the selected sample; returns what was dragged
    // (empty while the render is unfinished or out of date).
    juce::StringArray dragProcessed (const RenderSettings& settings, const juce::StringArray& files);

    bool isReadyToDrag() const;
    // 0..1 while a render runs, else -1.
    double getRenderProgress() const;
    bool isRendering() const;
    int getDebounceInterval() const noexcept { return debounce.interval; }
    const juce::String& getTargetPath() const noexcept { return targetPath; }

    // Told why a drag gave nothing (shown by the controller).
    std::function<void (const juce::String& message)> onDragProblem;

    // The wait before a render starts: while an earlier render is still
    // under way the wait grows by 5/3 up to its maximum, and never shrinks.
    struct Debounce
    {
        int interval = initialIntervalMs;

        // True when the render may start now; else wait interval ms more.
        bool shouldStart (bool renderRunning) noexcept
        {
            if (! renderRunning)
                return true;

            interval = std::min (maximumIntervalMs, interval * 5 / 3);
            return false;
        }
    };

    // Output frames of a render: the played region at the output rate, at
    // the stretch ratio when stretched, else shortened or lengthened by the
    // pitch ratio; twice that in ping-pong.
    struct LengthFacts
    {
        juce::int64 regionFrames = 0;
        double sourceRate = 44100.0;
        double outputRate = 44100.0;
        bool stretched = false;
        double sourceTempo = 120.0;
        double targetTempo = 120.0;
        double pitchSemitones = 0.0;
        bool pingPong = false;
    };
    static juce::int64 expectedFrames (const LengthFacts& facts);

private:
    struct Job;
    class RenderClient;
    class ParameterPoll;
    enum class Phase { setUp, loading, rendering };

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;
    void pollParameters();

    // True when the preview holds the item's file (or none is needed).
    bool previewHolds (const std::shared_ptr<AudioLibraryItem>& item) const;
    void startRender();
    std::unique_ptr<Job> makeJob (const AudioLibraryItem& item);
    RenderTarget::Facts gatherFacts (const AudioLibraryItem& item) const;
    float parameterValue (const juce::String& id, float fallback) const;
    juce::String parameterText (const juce::String& id) const;
    bool isFinished() const noexcept;
    void reportProblem (const juce::String& message);

    // Render thread, under renderLock.
    int renderSlice();
    void setUpSampler (const Job& job);
    int beginWriting (Job& job);
    int renderBlock (Job& job);
    void closeWriter();
    void failRender (const juce::String& message);

    VexaModel& model;
    SettingsState& settings;
    MainLog& log;
    ExternalFileDrag& drag;
    TimeStretchSampler* previewSampler = nullptr;
    juce::AudioProcessorValueTreeState* parameters = nullptr;

    // Message thread.
    bool attached = false;
    bool ready = false;
    RenderSettings storedSettings;
    juce::String targetPath;
    juce::File workFile;
    int workChannels = 0;
    int workRate = 0;
    Debounce debounce;
    bool recheckAfterLoad = false;
    double lastHostTempo = 0.0;

    // Shared with the render thread.
    std::atomic<bool> renderAllowed { false };
    std::atomic<bool> parametersDirty { false };
    std::atomic<int> generation { 0 };
    std::atomic<int> finishedGeneration { -1 };
    std::atomic<int> targetReadyGeneration { -1 };
    std::atomic<juce::int64> renderedFrames { 0 };
    std::atomic<juce::int64> framesExpected { 0 };

    // Render thread (and startRender while no render runs), under renderLock.
    juce::CriticalSection renderLock;
    std::unique_ptr<Job> job;
    Phase phase = Phase::setUp;
    TimeStretchSampler renderSampler;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> buffer { 2, sliceFrames };
    juce::MidiBuffer noMidi;

    std::unique_ptr<RenderClient> client;
    std::unique_ptr<ParameterPoll> poll;
    juce::TimeSliceThread renderThread { threadName };

    JUCE_DECLARE_NON_COPYABLE (DragAndDropExecutor)
};

} // namespace vexa
