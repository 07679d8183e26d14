/*
 * Times preview starts to the host's beat. On the audio thread, processBlock() turns the play head
 * into a HostBlockInfo, and hostBlock() works out the phase within the launch quantum and places
 * the trigger event at the boundary's frame. On the message thread, startPreview() either triggers
 * at once or raises a pending flag that hostBlock() later consumes. Atomics join the two sides,
 * and the timer mirrors them into the host state. Blocks are skipped until sampleChanged() has
 * reported a loaded sample.
 */
#include "engine/PreviewSynchronizer.h"

#include "engine/TimeStretchSampler.h"
#include "state/HostState.h"
#include "state/SampleFile.h"
#include "state/SamplerState.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"

#include <cmath>

namespace vexa
{

namespace
{
    // x modulo q for q > 0, always in [0, q).
    float positiveModulo (float x, float q) noexcept
    {
        // fmod keeps the sign of x: -1 modulo 4 gives -1, and adding 4 makes it 3.
        auto r = std::fmod (x, q);

        if (r < 0.0f)
            r += q;

        // A tiny negative remainder plus q can round to q itself, which is outside the range and
        // means 0.
        return r < q ? r : 0.0f;
    }

    // A boundary that lies on a whole frame must not slip to the frame before it.
    constexpr double frameTolerance = 1.0e-6;

    // The frame of the quantum boundary inside the block. The single-precision
    // phase decides whether there is one; its frame comes from the position
    // in double precision, since a float beat position is off by a frame or
    // more once the song is a few bars in.
    int boundaryFrame (const PreviewSynchronizer::HostBlockInfo& info, double x, double q, float endPhase, int numFrames) noexcept
    {
        // At x 3.9 with q 4 and a block of 0.2 beats, the boundary is 4, so 0.1 beats lie before
        // it: frame 2205 at 22050 samples per beat.
        const auto boundary = std::floor ((x + info.blockBeats) / q) * q;
        // When double precision finds no boundary after x, though the float phases wrapped, the
        // distance is counted back from the block's end by the end phase.
        const auto beats = boundary > x ? boundary - x : info.blockBeats - (double) endPhase;
        const auto frame = (int) std::floor (beats * info.samplesPerBeat + frameTolerance);
        return juce::jlimit (0, numFrames, frame);
    }
}

PreviewSynchronizer::PreviewSynchronizer (TimeStretchSampler& samplerToUse, SettingsState& settingsToUse)
    : sampler (samplerToUse), settings (settingsToUse)
{
    // Without a host state only the loop setting is read, so the quantum keeps its initial 4.
    readSettings();
}

PreviewSynchronizer::~PreviewSynchronizer()
{
    stopTimer();
    detach();
}

//==============================================================================
void PreviewSynchronizer::attach (VexaModel& model)
{
    setHostState (model.getHostState());
    setSamplerState (model.getSamplerState());
}

void PreviewSynchronizer::setHostState (HostState* state)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (hostState != nullptr || state == nullptr)
        return;

    hostState = state;
    hostState->addChangeListener (this);
    hostState->syncActive = true;
    syncActive.store (true);

    // Remembering this tempo lets changeListenerCallback() find nothing new when the message sent
    // below arrives.
    lastHostTempoApplied = hostState->tempo.get();
    sampler.setTempo (lastHostTempoApplied);
    // Now that the host state is set, this also brings in its quantum and retrigger setting.
    readSettings();

    // Listeners read the state from the change message, including syncActive.
    hostState->sendChangeMessage();
    startTimer (stateUpdateIntervalMs);
}

void PreviewSynchronizer::setSamplerState (SamplerState* state)
{
    JUCE_ASSERT_MESSAGE_THREAD
    samplerState = state;
}

void PreviewSynchronizer::detach()
{
    // timerCallback() takes the same lock, so the timer is stopped before it is held. A callback
    // already running finishes before the pointers are cleared, and a later one finds them null
    // and writes to neither state.
    stopTimer();
    const juce::ScopedLock sl (attachLock);

    if (hostState != nullptr)
        hostState->removeChangeListener (this);

    hostState = nullptr;
    samplerState = nullptr;
    syncActive.store (false);
}

void PreviewSynchronizer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const juce::ScopedLock sl (attachLock);

    if (hostState == nullptr || source != hostState)
        return;

    readSettings();

    // The HOST state also announces launch progress; only a tempo that really
    // changed there goes to the sampler, so the host's own tempo is not undone.
    const auto tempo = hostState->tempo.get();

    if (tempo != lastHostTempoApplied)
    {
        lastHostTempoApplied = tempo;
        sampler.setTempo (tempo);
    }
}

void PreviewSynchronizer::readSettings()
{
    loopPreview.store (settings.loopPreview.get());

    if (hostState != nullptr)
    {
        launchQuantise.store (hostState->launchQuantise.get());
        retrigger.store (hostState->retriggerEveryLaunchQuantum.get());
    }
}

//==============================================================================
bool PreviewSynchronizer::startsImmediately() const noexcept
{
    return launchQuantise.load() == 0.0f || ! lastBlockPlaying.load();
}

void PreviewSynchronizer::resetLaunch() noexcept
{
    launchOffset.store (0.0);
    launched.store (false);
}

void PreviewSynchronizer::setPending (bool pending)
{
    // The audio thread's flag is set first; listeners are told only if the host state's copy
    // really changes.
    launchPending.store (pending);

    if (hostState != nullptr && hostState->launchPending != pending)
    {
        hostState->launchPending = pending;
        hostState->sendChangeMessage();
    }
}

void PreviewSynchronizer::refreshPreviewPlaying()
{
    if (samplerState != nullptr)
        samplerState->setPreviewPlaying (sampler.isPreviewPlaying());
}

void PreviewSynchronizer::startPreview()
{
    JUCE_ASSERT_MESSAGE_THREAD
    readSettings();

    // A start waits only if all three hold. With the host stopped, hostBlock() would clear the
    // pending flag and the start would be lost.
    if (syncActive.load() && launchQuantise.load() != 0.0f && lastBlockPlaying.load())
        setPending (true);
    else
        sampler.trigger();

    refreshPreviewPlaying();
}

void PreviewSynchronizer::stopPreview()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (sampler.isPreviewPlaying())
        sampler.stopNote();

    // Done even when nothing sounds, so a start still waiting for its boundary is cancelled too.
    setPending (false);
    launched.store (false);
    refreshPreviewPlaying();
}

bool PreviewSynchronizer::loadAndStart (const SampleFile& item)
{
    JUCE_ASSERT_MESSAGE_THREAD
    sampler.stopNote();

    // On refusal the earlier note has already ended, but the launch state is left as it was.
    if (! sampler.setSampleFile (item))
        return false;

    // Must precede the start: processBlock() ignores blocks until the item counts as loaded, so a
    // pending start would not be served.
    sampleChanged();
    resetLaunch();
    readSettings();

    if (startsImmediately())
        startPreview();
    else if (syncActive.load())
        setPending (true);

    return true;
}

void PreviewSynchronizer::sampleChanged()
{
    const auto loaded = sampler.hasSampleFile();
    // The length goes out before the loaded flag, so an audio thread that sees a newly loaded
    // sample also sees its length.
    lengthInBeats.store (loaded ? sampler.getLengthInBeats() : 0.0);
    itemLoaded.store (loaded);
}

//==============================================================================
void PreviewSynchronizer::timerCallback()
{
    const juce::ScopedLock sl (attachLock);
    updateStates();
}

void PreviewSynchronizer::updateStates()
{

    // The sample's length in beats is known once the loader measured it.
    sampleChanged();
    readSettings();
    refreshPreviewPlaying();

    if (hostState == nullptr)
        return;

    const auto tempo = hostTempo.load();

    // 0 means no block has brought a tempo yet, and the host state keeps its own.
    if (tempo != 0.0 && tempo != hostState->tempo.get())
    {
        // The sampler already runs at this tempo: no need to hand it back.
        lastHostTempoApplied = tempo;
        hostState->setTempo (tempo);
    }

    bool changed = false;
    // Gathers the changes so that several fields moving in one tick cause a single change message,
    // and none if nothing moved.
    const auto update = [&changed] (auto& field, auto value)
    {
        if (field != value)
        {
            field = value;
            changed = true;
        }
    };

    update (hostState->launchPending, launchPending.load());
    update (hostState->launchProgress, launchProgress.load());
    update (hostState->beatPhase, beatPhase.load());
    update (hostState->launchOffset, launchOffset.load());

    if (changed)
        hostState->sendChangeMessage();
}

//==============================================================================
void PreviewSynchronizer::processBlock (int numFrames, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead) noexcept
{
    if (playHead == nullptr || ! itemLoaded.load())
        return;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return;

    HostBlockInfo info;
    info.bpm = position->getBpm().orFallback (0.0);
    info.isPlaying = position->getIsPlaying();
    info.ppqPosition = position->getPpqPosition().orFallback (0.0);
    // 120 bpm at 44100 Hz gives 22050 samples per beat, so 512 frames cover about 0.023 beats. A
    // missing tempo gives 0 here, which hostBlock() takes as having no beat grid.
    info.samplesPerBeat = info.bpm > 0.0 ? 60.0 / info.bpm * sampleRate.load() : 0.0;
    info.blockBeats = info.samplesPerBeat > 0.0 ? (double) numFrames / info.samplesPerBeat : 0.0;

    hostBlock (info, numFrames, midi);
}

void PreviewSynchronizer::hostBlock (HostBlockInfo& info, int numFrames, juce::MidiBuffer& midi) noexcept
{
    // 1. The sampler follows the host, even to 0 (its ratio then becomes 1).
    if (info.bpm != samplerTempo.load())
    {
        samplerTempo.store (info.bpm);
        sampler.setTempo (info.bpm);
    }

    // 2. The HOST state learns of it on the message thread.
    if (info.bpm != 0.0)
        hostTempo.store (info.bpm);

    // Read once, so the whole block works with one quantum even if the message thread changes it
    // meanwhile.
    const auto quantise = launchQuantise.load();

    // 3. A stopped host drops a pending start.
    if (! info.isPlaying || quantise == 0.0f || info.samplesPerBeat <= 0.0)
    {
        // The progress and beat phase keep their last values while the host is stopped.
        launchPending.store (false);
    }
    else
    {
        // 4.
        const auto ppq = (float) info.ppqPosition;
        // Position 5.25 gives 0.25; floor rounds down, so -0.25 in a count-in gives 0.75.
        beatPhase.store ((double) (ppq - std::floor (ppq)));

        // 5.
        auto q = (double) quantise;
        const auto length = lengthInBeats.load();
        const auto retriggering = retrigger.load();
        // Retriggering stays on the quantum grid; otherwise a sounding launched preview is
        // measured by its own length.
        const auto countsAsLaunched = launched.load() && ! retriggering && sampler.isPreviewPlaying();

        // A negative quantum stands for the sample's length. While that is still 0, the last
        // branch below is taken and a pending start goes on waiting.
        if (q < 0.0 || countsAsLaunched)
            q = length;

        if (countsAsLaunched && ! loopPreview.load())
        {
            launchProgress.store (q > 0.0 ? info.phase / q : 0.0);
        }
        else if (q > 0.0)
        {
            // 6. A launched loop keeps its phase from where it was launched.
            auto x = info.ppqPosition;

            if (! retriggering)
            {
                x -= launchOffset.load();

                // A host that jumps back before the launch point makes x negative. Whole lengths
                // are added, which keeps the loop's phase: -5 with length 4 gains 8 and becomes 3.
                if (x < 0.0 && length > 0.0)
                    x += std::ceil (-x / length) * length;
            }

            // 7.
            const auto qf = (float) q;
            // A boundary shows as a wrap: with q 4, a phase of 3.9 and a block of 0.2 beats give
            // an end phase of 0.1, below the start.
            const auto phase = positiveModulo ((float) x, qf);
            const auto endPhase = positiveModulo ((float) (x + info.blockBeats), qf);
            info.phase = phase;
            info.endPhase = endPhase;

            // 8. A boundary falls inside the block.
            if (endPhase < phase && (launchPending.load() || retriggering))
            {
                // The boundary's own position, kept modulo the sample's length. With no earlier
                // offset, x 7.9, q 4 and length 6 give 8 and then 2, so at position 8 the loop's
                // phase is (8 - 2) modulo 6 = 0.
                const auto offsetBeats = (float) (q - phase + x);
                launchOffset.store (length > 0.0 ? (double) std::fmod (offsetBeats, (float) length)
                                                 : (double) offsetBeats);

                // With retriggering on, this happens at each wrap, pending or not.
                midi.addEvent (TimeStretchSampler::makeTriggerEvent (TimeStretchSampler::triggerStartOnBoundary),
                               boundaryFrame (info, x, q, endPhase, numFrames));
                // Set after the offset, so whoever sees the launch also sees where it began, and
                // before the pending flag falls, so the start is never missing from both.
                launched.store (true);
                launchPending.store (false);
            }

            launchProgress.store (phase / q);
        }
        else
        {
            launchProgress.store (0.0);
        }
    }

    // 9.
    lastBlockPlaying.store (info.isPlaying);
}

} // namespace vexa
