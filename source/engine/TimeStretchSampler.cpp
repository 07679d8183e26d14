// Longer than our other files on purpose: the message-thread setters and the
// audio-thread render share one set of atomics and preallocated buffers, and
// keeping both halves side by side is what lets a reader check that nothing
// the render path touches is ever resized or locked elsewhere.

#include "engine/TimeStretchSampler.h"

#include "engine/BufferedSampleReader.h"
#include "engine/PreviewEnvelope.h"
#include "engine/PreviewFilter.h"
#include "engine/SampleLoader.h"
#include "engine/SamplerVoice.h"
#include "platform/MainLog.h"
#include "state/AudioFiltersState.h"
#include "state/SampleFile.h"
#include "state/SamplerState.h"
#include "state/TimestretcherState.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <stdexcept>
#include <thread>

namespace vexa
{

using Stretcher = RubberBand::RubberBandStretcher;

namespace
{
const juce::String gainId { "Gain" };
const juce::String highPassCutoffId = juce::String ("HighPass") + "Cutoff";
const juce::String lowPassCutoffId = juce::String ("LowPass") + "Cutoff";
const juce::String fadeInId { "FadeIn" };
const juce::String fadeOutId { "FadeOut" };

constexpr int defaultBaseOptions = Stretcher::OptionProcessRealTime | Stretcher::OptionPitchHighQuality;
constexpr int maxFeedRounds = 64;
constexpr double defaultTempo = 120.0;
constexpr double minRealTimeRatio = 0.25;

// One MIDI event as raw bytes: nothing is copied.
struct Event
{
    const juce::uint8* data = nullptr;
    int size = 0;
    int position = 0;
};

const juce::uint8 triggerStartBytes[] { 0xFF, 0x7F, 0x02, TimeStretchSampler::triggerTag,
                                        (juce::uint8) TimeStretchSampler::triggerStart };

// Walks a block's MIDI in order, with the trigger flag's start event after the
// host's events at frame 0.
class EventCursor
{
public:
    EventCursor (const juce::MidiBuffer& buffer, bool withTrigger)
        : it (buffer.cbegin()),
          end (buffer.cend()),
          triggerPending (withTrigger)
    {
    }

    bool peek (Event& event) const noexcept
    {
        if (it != end)
        {
            const auto meta = *it;
            const auto position = std::max (0, meta.samplePosition);

            if (! triggerPending || position == 0)
            {
                event = { meta.data, meta.numBytes, position };
                return true;
            }
        }

        if (triggerPending)
        {
            event = { triggerStartBytes, (int) sizeof (triggerStartBytes), 0 };
            return true;
        }

        return false;
    }

    // An event before frame `limit`.
    bool peekBefore (int limit, Event& event) const noexcept { return peek (event) && event.position < limit; }

    void next() noexcept
    {
        if (it != end && (! triggerPending || std::max (0, (*it).samplePosition) == 0))
            ++it;
        else
            triggerPending = false;
    }

private:
    juce::MidiBufferIterator it, end;
    bool triggerPending;
};

// A value handed from the message thread to the rendering thread without a
// lock: the writer may wait for the reader, never the other way round.
template <typename Value>
class Handover
{
public:
    void write (const Value& newValue)
    {
        for (;;)
        {
            auto expected = state.load();

            if ((expected == empty || expected == full) && state.compare_exchange_weak (expected, writing))
                break;

            std::this_thread::yield();
        }

        value = newValue;
        state.store (full, std::memory_order_release);
    }

    bool read (Value& out) noexcept
    {
        int expected = full;

        if (! state.compare_exchange_strong (expected, reading, std::memory_order_acquire))
            return false;

        out = value;
        state.store (empty, std::memory_order_release);
        return true;
    }

private:
    static constexpr int empty = 0, writing = 1, full = 2, reading = 3;
    std::atomic<int> state { empty };
    Value value {};
};
} // namespace

//==============================================================================
struct TimeStretchSampler::Impl
{
    explicit Impl (MainLog& logToUse)
        : log (logToUse),
          loader (logToUse)
    {
        stretchInput.setSize (2, stretchBufferFrames);
        stretchOutput.setSize (2, stretchBufferFrames);
        stretchInput.clear();
        stretchOutput.clear();
        envelope.onIdle = [this]
        { voice.stop(); };
    }

    MainLog& log;
    SampleLoader loader;

    // Message thread only.
    std::unique_ptr<SampleFile> requestedItem;
    juce::AudioProcessorValueTreeState* parameters = nullptr;

    // Live parameter values: the parameter state's once attached, else our own.
    std::atomic<float> ownGain { 1.0f }, ownHighPass { 0.0f }, ownLowPass { 140.0f }, ownFadeIn { 0.0f },
        ownFadeOut { 0.0f };
    std::atomic<std::atomic<float>*> gainValue { &ownGain }, highPassValue { &ownHighPass },
        lowPassValue { &ownLowPass }, fadeInValue { &ownFadeIn }, fadeOutValue { &ownFadeOut };

    // Written by the message thread, read by the rendering thread.
    std::atomic<int> fileId { -1 }, sourceId { -1 }, playingFileId { -1 };
    std::atomic<int> snapSetting { 0 };
    std::atomic<double> tempo { defaultTempo };
    std::atomic<double> transpose { 0.0 };
    std::atomic<int> targetKey { 0 };
    std::atomic<double> sampleTempo { 0.0 };
    std::atomic<bool> stretchEnabled { true }, pitchViaStretcher { true }, zeroLatency { true };
    std::atomic<bool> gainEnabled { true }, filtersEnabled { true }, fadesEnabled { true }, pitchEnabled { true };
    std::atomic<bool> rendererMode { false };
    std::atomic<bool> normaliseOn { false };
    std::atomic<float> normaliseLevel { SamplerState::defaultNormaliseLevel };
    std::atomic<float> lowQ { 1.0f }, highQ { 1.0f };
    std::atomic<bool> lowSteep { false }, highSteep { false };
    std::atomic<int> midiPlaybackMode { 0 }, playbackMode { 0 };
    std::atomic<int> baseOptions { defaultBaseOptions }, windowOption { 0 }, extraOption { 0 };
    std::atomic<bool> recreateStretcher { false };
    std::atomic<double> pendingStartFraction { -1.0 };

    std::atomic<bool> triggerFlag { false }, stopRequested { false }, stopVoiceRequested { false };
    std::atomic<bool> unloadRequested { false };
    std::atomic<juce::int64> clearBelowId { 0 };
    std::atomic<bool> pitchDirty { false }, optionsDirty { false };
    std::atomic<int> optionTransients { 0 }, optionDetector { 0 }, optionPitch { 0 }, optionPhase { 0 },
        optionFormant { 0 };
    Handover<TuningTable> tuningHandover;

    // Written by the rendering thread for the queries.
    std::atomic<bool> notePlaying { false }, previewPlaying { false }, releasing { false };
    std::atomic<double> playPosition { 0.0 };
    std::atomic<double> timeRatioShown { 1.0 }, pitchScaleShown { 1.0 };
    std::atomic<int> stretcherLatency { 0 };
    std::atomic<int> underruns { 0 };
    std::atomic<bool> prepared { false };

    // Rendering thread only (and prepare(), while rendering is stopped).
    std::unique_ptr<Stretcher> stretcher;
    juce::AudioBuffer<float> stretchInput, stretchOutput;
    SamplerVoice voice;
    PreviewEnvelope envelope;
    PreviewFilter highPassFilter { PreviewFilter::highPass }, lowPassFilter { PreviewFilter::lowPass };
    TuningTable tuning;
    BufferedSampleReader* currentReader = nullptr;
    BufferedSampleReader* pendingReader = nullptr;
    double sampleRate = 0.0;
    double timeRatio = 1.0, pitchScale = 1.0;
    bool ratioPending = false;
    bool stretchingApplied = true;
    int stretchTailLeft = 0;
    int currentNote = previewNote;
    int lastNote = previewNote;
    int keyDistance = 0;
    double transposeSemitones = 0.0, transposeFraction = 0.0;

    struct DeferredNote
    {
        bool waiting = false;
        int channel = 0, note = 0;
        float velocity = 0.0f;
    } deferred;

    //==============================================================================
    bool stretching() const noexcept { return stretchEnabled.load() && stretcher != nullptr; }

    // Rubber Band's real-time engine allocates whenever its pitch scale
    // changes, so on the audio thread the voice shifts the pitch (as it does
    // without pitchViaStretcher) and the stretcher only restores the duration.
    // The offline renderer may let the stretcher pitch.
    bool stretcherPitches() const noexcept { return pitchViaStretcher.load() && rendererMode.load(); }

    // Runs a new stretcher through every time ratio it may be given, so that
    // its buffers reach their largest sizes here and not on the audio thread.
    void warmUpStretcher()
    {
        stretchInput.clear();

        auto run = [this] (double ratio)
        {
            stretcher->setTimeRatio (ratio);

            for (int chunk = 0; chunk < 4; ++chunk)
            {
                const auto n = juce::jlimit (1, stretchBufferFrames, (int) stretcher->getSamplesRequired());
                stretcher->process (stretchInput.getArrayOfReadPointers(), (size_t) n, false);

                while (stretcher->available() > 0)
                    stretcher->retrieve (stretchOutput.getArrayOfWritePointers(),
                                         (size_t) std::min (stretcher->available(), stretchBufferFrames));
            }
        };

        for (auto octave = std::log2 (minRealTimeRatio); octave <= std::log2 (maxTimeRatio); octave += 0.25)
            run (std::pow (2.0, octave));

        for (auto octave = std::log2 (maxTimeRatio); octave >= std::log2 (minRealTimeRatio); octave -= 0.25)
            run (std::pow (2.0, octave));

        stretcher->setTimeRatio (1.0);
        stretcher->reset();
    }

    const SampleFile* currentItem() const noexcept
    {
        return currentReader != nullptr ? currentReader->getItem() : nullptr;
    }

    bool currentPlayable() const noexcept
    {
        return currentReader != nullptr && currentReader->getStatus() == BufferedSampleReader::ready;
    }

    //==============================================================================
    // Rendering thread

    void takeHandedOverReader() noexcept
    {
        if (auto* ready = loader.takeReady())
        {
            loader.retire (pendingReader);
            pendingReader = ready;
        }

        const auto clearBelow = clearBelowId.load();

        if (pendingReader != nullptr && pendingReader->loadId < clearBelow)
        {
            loader.retire (pendingReader);
            pendingReader = nullptr;
        }
    }

    void swapInPendingSample() noexcept
    {
        if (pendingReader == nullptr)
            return;

        loader.retire (currentReader);
        currentReader = pendingReader;
        pendingReader = nullptr;

        if (const auto* item = currentItem())
        {
            const auto start = item->getStartPoint();
            voice.playStart = start;

            if (item->isEndMarkerEnabled())
            {
                voice.loopStart = start;
                voice.end = item->getEndPoint();
            }
            else
            {
                voice.loopStart = 0.0;
                voice.end = 1.0;
            }
        }
    }

    void applyMessages() noexcept
    {
        TuningTable incoming;

        if (tuningHandover.read (incoming))
        {
            tuning = incoming;
            voice.setTuning (incoming);
            pitchDirty = true;
        }

        takeHandedOverReader();

        if (unloadRequested.exchange (false))
        {
            envelope.reset();
            loader.retire (currentReader);
            currentReader = nullptr;
            deferred.waiting = false;
        }

        if (stopVoiceRequested.exchange (false))
        {
            envelope.reset();
            deferred.waiting = false;
        }

        if (stopRequested.exchange (false))
        {
            envelope.noteOff();
            deferred.waiting = false;
        }

        const auto mode = midiPlaybackMode.load();

        if (mode != voice.getMidiPlaybackMode())
            voice.setMidiPlaybackMode (mode);

        if (optionsDirty.exchange (false) && stretcher != nullptr)
        {
            stretcher->setTransientsOption (optionTransients.load());
            stretcher->setDetectorOption (optionDetector.load());
            stretcher->setPitchOption (optionPitch.load());
            stretcher->setPhaseOption (optionPhase.load());
            stretcher->setFormantOption (optionFormant.load());
        }

        const auto nowStretching = stretching();

        if (nowStretching != stretchingApplied)
        {
            stretchingApplied = nowStretching;

            if (nowStretching)
                primeStretcher();

            pitchDirty = true;
        }

        if (pitchDirty.exchange (false))
            refreshPitch (currentNote);

        if (deferred.waiting && ! loader.isLoading())
        {
            takeHandedOverReader();
            deferred.waiting = false;
            startNote (deferred.channel, deferred.note, deferred.velocity);
        }
    }

    void refreshPitch (int note) noexcept
    {
        keyDistance = 0;

        if (currentReader != nullptr)
            keyDistance = BufferedSampleReader::keyDistance (currentReader->getKeyClass(), targetKey.load());

        const auto amount = transpose.load();
        auto semitones = std::trunc (amount);
        auto fraction = amount - semitones;
        auto distance = keyDistance;

        if (! pitchEnabled.load())
            semitones = fraction = distance = 0;

        transposeSemitones = semitones;
        transposeFraction = fraction;
        keyDistance = distance;
        voice.setPitchOffsets (distance, semitones, fraction);
        updateStretchRatio (note);
        voice.updatePitchRatio (stretching() && stretcherPitches());
    }

    void updateStretchRatio (int note) noexcept
    {
        const auto* item = currentItem();

        if (item == nullptr)
            return;

        currentNote = note;

        auto sourceTempo = item->getTempo() > 0.0 ? item->getTempo() : defaultSampleTempo;
        const auto edited = sampleTempo.load();

        if (edited > 0.0 && edited != sourceTempo)
            sourceTempo = edited;

        auto ratio = sourceTempo / tempo.load();

        if (! std::isfinite (ratio) || ratio <= 0.0)
            ratio = 1.0;

        while (ratio > maxTimeRatio)
            ratio /= 2.0;

        while (ratio < minTimeRatio)
            ratio *= 2.0;

        // A loaded tuning gives the note's ratio; equal temperament otherwise.
        const auto offset = pitchEnabled.load() ? keyDistance + transposeSemitones + transposeFraction : 0.0;
        const auto p = tuning.getRatio (note) * std::pow (2.0, offset / 12.0);
        double newPitch, newTime;

        if (stretcherPitches())
        {
            newPitch = juce::jlimit (minPitchScale, maxPitchScale, p);
            newTime = ratio;
        }
        else
        {
            newPitch = p;
            newTime = ratio * p;

            // Below this the stretcher reallocates its windows at every change.
            if (! rendererMode.load())
                while (newTime < minRealTimeRatio)
                    newTime *= 2.0;
        }

        if (newPitch != pitchScale || newTime != timeRatio)
        {
            pitchScale = newPitch;
            timeRatio = newTime;
            ratioPending = true;
        }

        timeRatioShown = timeRatio;
        pitchScaleShown = pitchScale;
    }

    void passRatiosToStretcher() noexcept
    {
        stretcher->setTimeRatio (timeRatio);
        stretcher->setPitchScale (stretcherPitches() ? pitchScale : 1.0);
        ratioPending = false;
    }

    // Feeds silence through the delay of a freshly reset stretcher; with zero
    // latency its first output frames (the delay) are dropped.
    void primeStretcher() noexcept
    {
        stretcher->reset();
        passRatiosToStretcher();

        const auto latency = (int) stretcher->getLatency();
        stretcherLatency = latency;
        stretchInput.clear();

        for (int fed = 0; fed < latency;)
        {
            const auto n = std::min (latency - fed, stretchBufferFrames);
            stretcher->process (stretchInput.getArrayOfReadPointers(), (size_t) n, false);
            fed += n;
        }

        if (! zeroLatency.load())
            return;

        feed (latency);
        const auto drop = std::min ({ stretcher->available(), latency, stretchBufferFrames });

        if (drop > 0)
            stretcher->retrieve (stretchOutput.getArrayOfWritePointers(), (size_t) drop);
    }

    void startNote (int channel, int note, float velocity) noexcept
    {
        if (! prepared.load())
            return;

        envelope.reset();
        takeHandedOverReader();
        swapInPendingSample();

        // The sample asked for is still being opened: the note starts when it arrives.
        if (loader.isLoading())
        {
            deferred = { true, channel, note, velocity };
            return;
        }

        refreshPitch (note);

        voice.fadeIn = fadesEnabled.load() ? (double) fadeInValue.load()->load() : 0.0;
        voice.fadeOut = fadesEnabled.load() ? (double) fadeOutValue.load()->load() : 0.0;

        playingFileId = fileId.load();

        if (currentPlayable())
        {
            voice.start (note, channel, currentReader, stretching() && stretcherPitches());
            envelope.noteOn();
            envelope.setGain (velocity);

            const auto startFraction = pendingStartFraction.exchange (-1.0);

            if (startFraction > -1.0)
                voice.setPosition ((double) currentReader->getLength() * startFraction);
        }

        lastNote = note;

        if (stretching())
        {
            stretchOutput.clear();
            primeStretcher();
        }
    }

    void handleEvent (const Event& event) noexcept
    {
        const auto* data = event.data;

        if (event.size <= 0)
            return;

        if (data[0] == 0xFF)
        {
            if (event.size >= 5 && data[1] == 0x7F)
            {
                const auto op = data[4];

                if (op == triggerRelease)
                {
                    envelope.noteOff();
                    deferred.waiting = false;
                }
                else if (op == triggerStart || op == triggerStartOnBoundary)
                {
                    startNote (previewChannel, previewNote, previewVelocity);
                }
            }
            return;
        }

        const auto status = data[0] & 0xF0;

        if (status < 0x80 || status > 0xE0 || event.size < 3)
            return;

        const auto channel = (data[0] & 0x0F) + 1;
        const auto number = (int) data[1];
        const auto value = (int) data[2];

        if (status == 0x90 && value > 0)
        {
            startNote (channel, number, (float) value / 127.0f);
        }
        else if (status == 0x80 || status == 0x90)
        {
            if (voice.getNote() == number && midiPlaybackMode.load() != SamplerState::midiModeFull)
                envelope.noteOff();

            if (deferred.waiting && deferred.note == number && midiPlaybackMode.load() != SamplerState::midiModeFull)
                deferred.waiting = false;
        }
        else if (status == 0xB0 && (number == 120 || number == 123))
        {
            envelope.noteOff();
            deferred.waiting = false;
        }
    }

    //==============================================================================
    void renderVoice (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
    {
        if (count <= 0)
            return;

        voice.render (buffer, start, count);
        envelope.applyToBuffer (buffer, start, count);
    }

    void plainPath (juce::AudioBuffer<float>& buffer, int sliceStart, int sliceLength, EventCursor& events) noexcept
    {
        const auto sliceEnd = sliceStart + sliceLength;
        auto start = sliceStart;
        auto remaining = sliceLength;
        auto first = true;
        Event event;

        while (events.peekBefore (sliceEnd, event))
        {
            const auto offset = event.position - start;

            if ((first && offset < 1) || (! first && offset < minimumSubBlockSize))
            {
                handleEvent (event);
            }
            else
            {
                first = false;
                renderVoice (buffer, start, offset);
                handleEvent (event);
                start += offset;
                remaining -= offset;
            }

            events.next();
        }

        renderVoice (buffer, start, remaining);
    }

    void feed (int count) noexcept
    {
        for (int round = 0; round < maxFeedRounds && stretcher->available() < count; ++round)
        {
            const auto required = (int) stretcher->getSamplesRequired();
            const auto left = voice.framesUntilEnd();
            auto n = left > 0 ? std::min (required, left) : required;
            n = std::min (n, stretchBufferFrames);

            if (n <= 0)
                break;

            stretchInput.clear (0, n);

            if (left > 0)
                voice.render (stretchInput, 0, n);

            stretcher->process (stretchInput.getArrayOfReadPointers(), (size_t) n, false);
        }
    }

    int pull (juce::AudioBuffer<float>& buffer, int at, int count) noexcept
    {
        if (count <= 0)
            return 0;

        if (stretcher->available() < count)
            feed (count);

        const auto available = stretcher->available();

        if (available <= 0)
            return 0;

        const auto got = (int) stretcher->retrieve (stretchOutput.getArrayOfWritePointers(),
                                                    (size_t) std::min (available, count));
        envelope.applyToBuffer (stretchOutput, 0, got);

        if (buffer.getNumChannels() > 1)
        {
            buffer.copyFrom (0, at, stretchOutput, 0, 0, got);
            buffer.copyFrom (1, at, stretchOutput, 1, 0, got);
        }
        else
        {
            buffer.copyFrom (0, at, stretchOutput.getReadPointer (0), got, 0.5f);
            buffer.addFrom (0, at, stretchOutput, 1, 0, got, 0.5f);
        }

        return got;
    }

    void stretchedPath (juce::AudioBuffer<float>& buffer, int sliceStart, int sliceLength,
                        EventCursor& events) noexcept
    {
        if (ratioPending)
            passRatiosToStretcher();

        auto done = 0;
        auto lastSplit = 0;
        auto first = true;
        Event event;

        while (done < sliceLength)
        {
            const auto remaining = sliceLength - done;

            if (! events.peekBefore (sliceStart + sliceLength, event))
            {
                pull (buffer, sliceStart + done, remaining);
                break;
            }

            const auto position = event.position - sliceStart;

            if (position >= lastSplit + remaining)
            {
                pull (buffer, sliceStart + done, remaining);
                handleEvent (event);
                events.next();
                break;
            }

            if ((first && position - lastSplit < 1) || (! first && position - lastSplit < minimumSubBlockSize))
            {
                handleEvent (event);
                events.next();
                continue;
            }

            first = false;

            if (done < position)
                done += pull (buffer, sliceStart + done, position - done);

            handleEvent (event);
            events.next();
            lastSplit = position;

            if (ratioPending)
                passRatiosToStretcher();
        }

        while (events.peekBefore (sliceStart + sliceLength, event))
        {
            handleEvent (event);
            events.next();
        }
    }

    //==============================================================================
    void applyGain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        auto gain = (double) gainValue.load()->load();
        const auto* item = currentItem();

        if (normaliseOn.load() && item != nullptr)
        {
            const auto peak = item->getPeakLevel();

            // 0 is silence: unity gain; -1 (or any other negative) is not measured.
            if (peak == 0.0)
                gain = 1.0;
            else if (peak > 0.0)
                gain = std::pow (10.0, normaliseLevel.load() / 20.0) / peak;
        }

        if (! std::isfinite (gain))
            gain = 1.0;

        if (gain != 1.0)
            buffer.applyGain (0, numSamples, (float) gain);
    }

    void applyFilters (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        highPassFilter.setCoefficients (cutoffToHz (highPassValue.load()->load()), sampleRate, highQ.load(),
                                        highSteep.load());
        lowPassFilter.setCoefficients (cutoffToHz (lowPassValue.load()->load()), sampleRate, lowQ.load(),
                                       lowSteep.load());
        highPassFilter.process (buffer, 0, numSamples);
        lowPassFilter.process (buffer, 0, numSamples);
    }

    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples) noexcept
    {
        numSamples = std::min (numSamples, buffer.getNumSamples());

        if (buffer.getNumChannels() == 0 || numSamples <= 0)
            return;

        buffer.clear (0, numSamples);

        if (! prepared.load())
        {
            triggerFlag = false;
            return;
        }

        applyMessages();

        const auto triggered = triggerFlag.exchange (false);
        EventCursor events (midi, triggered);
        const auto stretched = stretching();

        // Once a stopped note's tail has played out, an idle stretcher is not
        // run on silence: the block stays silent until the next event.
        if (stretched && voice.isPlaying())
            stretchTailLeft = stretcherLatency.load() + 2 * stretchBufferFrames;

        const auto idle = stretched && ! voice.isPlaying() && stretchTailLeft <= 0 && midi.isEmpty() && ! triggered
                          && ! deferred.waiting;

        if (stretched && ! voice.isPlaying())
            stretchTailLeft -= numSamples;

        for (int sliceStart = 0; sliceStart < numSamples && ! idle; sliceStart += stretchBufferFrames)
        {
            const auto sliceLength = std::min (stretchBufferFrames, numSamples - sliceStart);

            if (stretched)
                stretchedPath (buffer, sliceStart, sliceLength, events);
            else
                plainPath (buffer, sliceStart, sliceLength, events);
        }

        Event event;

        while (events.peek (event))
        {
            handleEvent (event);
            events.next();
        }

        if (gainEnabled.load())
            applyGain (buffer, numSamples);

        if (filtersEnabled.load())
            applyFilters (buffer, numSamples);

        // Nothing but finite samples leaves the engine.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* data = buffer.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (data[i]))
                    data[i] = 0.0f;
        }

        notePlaying = voice.isPlaying();
        previewPlaying = voice.isPlaying() && voice.isPreviewNote();
        releasing = envelope.isReleasing();
        playPosition = voice.getPlayPosition();
        underruns = voice.getUnderruns();
    }
};

//==============================================================================
juce::MidiMessage TimeStretchSampler::makeTriggerEvent (int op)
{
    const juce::uint8 bytes[] { 0xFF, 0x7F, 0x02, triggerTag, (juce::uint8) op };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

TimeStretchSampler::TimeStretchSampler (MainLog& log)
    : impl (std::make_unique<Impl> (log))
{
}

TimeStretchSampler::~TimeStretchSampler()
{
    if (impl->parameters != nullptr)
    {
        impl->parameters->removeParameterListener (fadeInId, this);
        impl->parameters->removeParameterListener (fadeOutId, this);
    }
}

void TimeStretchSampler::attachParameters (juce::AudioProcessorValueTreeState& parameters)
{
    impl->parameters = &parameters;
    parameters.addParameterListener (fadeInId, this);
    parameters.addParameterListener (fadeOutId, this);

    auto bind = [&parameters] (std::atomic<std::atomic<float>*>& target, const juce::String& id) {
        if (auto* value = parameters.getRawParameterValue (id))
            target = value;
    };

    bind (impl->gainValue, gainId);
    bind (impl->highPassValue, highPassCutoffId);
    bind (impl->lowPassValue, lowPassCutoffId);
    bind (impl->fadeInValue, fadeInId);
    bind (impl->fadeOutValue, fadeOutId);
}

void TimeStretchSampler::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto value = impl->fadesEnabled.load() ? (double) newValue : 0.0;

    if (parameterID == fadeInId)
        impl->voice.fadeIn = value;
    else if (parameterID == fadeOutId)
        impl->voice.fadeOut = value;
}

void TimeStretchSampler::setLoadListener (SampleLoadListener* listener) { impl->loader.setListener (listener); }

void TimeStretchSampler::setSampleIdentity (int fileId, int sourceId)
{
    impl->fileId = fileId;
    impl->sourceId = sourceId;
}

void TimeStretchSampler::prepare (int maximumBlockSize, double sampleRate)
{
    juce::ignoreUnused (maximumBlockSize);
    auto& d = *impl;

    // New option words, or a new rate, need a new stretcher.
    if (d.recreateStretcher.exchange (false) || (d.stretcher != nullptr && sampleRate != d.sampleRate))
        d.stretcher.reset();

    if (d.stretcher == nullptr && sampleRate > 0.0)
    {
        const auto options = d.baseOptions.load() + d.windowOption.load() + d.extraOption.load();
        d.stretcher = std::make_unique<Stretcher> ((size_t) sampleRate, 2, options, 1.0, 1.0);
        d.stretcher->setMaxProcessSize (stretchBufferFrames);
        d.warmUpStretcher();
        d.stretcherLatency = (int) d.stretcher->getLatency();
        d.ratioPending = true;
        d.stretchingApplied = false;
    }

    d.voice.setOutputRate (sampleRate);
    d.voice.setMidiPlaybackMode (d.midiPlaybackMode.load());

    if (d.voice.isPlaying() && ! d.voice.isPreviewNote())
        d.voice.stop();

    if (sampleRate != d.sampleRate)
    {
        d.envelope.noteOff();
        d.sampleRate = sampleRate;
        d.envelope.setSampleRate (sampleRate);
        d.voice.setOutputRate (sampleRate);
    }

    d.highPassFilter.reset();
    d.lowPassFilter.reset();
    d.pitchDirty = true;
    d.prepared = d.stretcher != nullptr;
}

bool TimeStretchSampler::isPrepared() const noexcept { return impl->prepared.load(); }

bool TimeStretchSampler::setSampleFile (const SampleFile& item)
{
    auto& d = *impl;

    if (d.requestedItem != nullptr && d.requestedItem->getFile() == item.getFile()
        && d.requestedItem->getSampleId() == item.getSampleId() && ! d.loader.isLoading())
    {
        if (auto reader = d.loader.getNewestReader())
            reader->setKeyClass (item.getKeyPitchClass());

        d.pitchDirty = true;
        return true;
    }

    d.requestedItem = std::make_unique<SampleFile> (item);

    SampleLoader::Request request;
    request.item = &item;
    request.previewFile = item.getPreviewFile();
    request.playbackMode = d.playbackMode.load();
    request.wholeFile = d.snapSetting.load() == 1 || d.rendererMode.load();
    request.previewAllowed = ! d.rendererMode.load();
    request.rendererMode = d.rendererMode.load();
    request.fileId = d.fileId.load();
    request.sourceId = d.sourceId.load();
    d.loader.queue (request);
    return true;
}

bool TimeStretchSampler::isLoading() const noexcept { return impl->loader.isLoading(); }

bool TimeStretchSampler::waitUntilLoaded (int timeoutMs) { return impl->loader.waitUntilIdle (timeoutMs); }

bool TimeStretchSampler::isRequestedSampleReady() const
{
    return impl->requestedItem != nullptr && ! impl->loader.isLoading() && impl->loader.isRequestedLoadReady();
}

void TimeStretchSampler::unloadSample()
{
    impl->unloadRequested = true;
}

void TimeStretchSampler::clearItems()
{
    auto& d = *impl;
    d.requestedItem.reset();
    d.loader.cancel();
    d.clearBelowId = d.loader.getRequestedId();
    d.unloadRequested = true;
}

bool TimeStretchSampler::hasSampleFile() const { return impl->requestedItem != nullptr; }

SampleFile TimeStretchSampler::getSampleFile() const
{
    if (impl->requestedItem == nullptr)
        throw std::runtime_error ("Sampler has no sample file, check with ::hasSampleFile before calling this method");

    return SampleFile (*impl->requestedItem);
}

void TimeStretchSampler::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples)
{
    impl->render (buffer, midi, numSamples);
}

void TimeStretchSampler::trigger() { impl->triggerFlag = true; }

void TimeStretchSampler::startFromPosition (double fraction)
{
    if (impl->notePlaying.load() && ! impl->releasing.load())
    {
        impl->pendingStartFraction = juce::jlimit (0.0, 1.0, fraction);
        impl->triggerFlag = true;
    }
}

void TimeStretchSampler::stopNote() { impl->stopRequested = true; }
void TimeStretchSampler::stopVoice() { impl->stopVoiceRequested = true; }

//==============================================================================
void TimeStretchSampler::setTempo (double bpm)
{
    if (bpm != impl->tempo.load())
    {
        impl->tempo = bpm;
        impl->pitchDirty = true;
    }
}

void TimeStretchSampler::setStretchEnabled (bool on)
{
    impl->stretchEnabled = on;
    impl->pitchDirty = true;
}

void TimeStretchSampler::setPitchViaStretcher (bool on)
{
    impl->pitchViaStretcher = on;
    impl->pitchDirty = true;
}

void TimeStretchSampler::setZeroLatency (bool on) { impl->zeroLatency = on; }

void TimeStretchSampler::setTranspose (double semitones)
{
    impl->transpose = semitones;
    impl->pitchDirty = true;
}

void TimeStretchSampler::setTargetKey (int pitchClass)
{
    impl->targetKey = juce::jlimit (0, 12, pitchClass);
    impl->pitchDirty = true;
}

void TimeStretchSampler::setSampleTempo (double bpm)
{
    impl->sampleTempo = bpm;
    impl->pitchDirty = true;
}

void TimeStretchSampler::setTuning (const TuningTable& table)
{
    impl->tuningHandover.write (table);
}

void TimeStretchSampler::setBaseOptions (int options)
{
    impl->baseOptions = options;
    impl->recreateStretcher = true;
}

void TimeStretchSampler::setWindowOption (int option)
{
    impl->windowOption = option;
    impl->recreateStretcher = true;
}

void TimeStretchSampler::setExtraOption (int option)
{
    impl->extraOption = option;
    impl->recreateStretcher = true;
}

void TimeStretchSampler::applyStretchOptions (const StretchOptions& options)
{
    impl->optionTransients = options.transients;
    impl->optionDetector = options.detector;
    impl->optionPitch = options.pitch;
    impl->optionPhase = options.phase;
    impl->optionFormant = options.formant;
    impl->optionsDirty = true;
}

void TimeStretchSampler::applyStretchOptions (const TimestretcherState& state)
{
    applyStretchOptions (StretchOptions::fromState (state));
}

int TimeStretchSampler::getLatencySamples() const
{
    if (impl->zeroLatency.load())
        return 0;

    if (! impl->prepared.load())
        return latencyBeforeStretcher;

    return impl->stretchEnabled.load() ? impl->stretcherLatency.load() : 0;
}

//==============================================================================
void TimeStretchSampler::setMidiPlaybackMode (int mode) { impl->midiPlaybackMode = juce::jlimit (0, 2, mode); }
void TimeStretchSampler::setPlaybackMode (int mode)
{
    impl->playbackMode = juce::jlimit (0, 3, mode);
    impl->voice.mode = impl->playbackMode.load();
}
void TimeStretchSampler::setLoopPreview (bool on) { impl->voice.loopPreview = on; }

void TimeStretchSampler::setPlayStart (double fraction)
{
    impl->voice.playStart = juce::jlimit (0.0, 1.0, fraction);

    if (impl->playbackMode.load() == 0)
        if (auto reader = impl->loader.getNewestReader())
            reader->request (BufferedSampleReader::markerSlot, (juce::int64) ((double) reader->getLength() * fraction),
                             BufferedSampleReader::prefetchFrames, true);
}

void TimeStretchSampler::setLoopStart (double fraction)
{
    impl->voice.loopStart = juce::jlimit (0.0, 1.0, fraction);

    if (impl->playbackMode.load() == 0)
        if (auto reader = impl->loader.getNewestReader())
            reader->request (BufferedSampleReader::markerSlot, (juce::int64) ((double) reader->getLength() * fraction),
                             BufferedSampleReader::prefetchFrames, true);
}

void TimeStretchSampler::setEndPosition (double fraction)
{
    impl->voice.end = juce::jlimit (0.0, 1.0, fraction);

    if (impl->playbackMode.load() != 0)
        if (auto reader = impl->loader.getNewestReader())
            reader->request (BufferedSampleReader::markerSlot, (juce::int64) ((double) reader->getLength() * fraction),
                             BufferedSampleReader::prefetchFrames, false);
}

void TimeStretchSampler::setSnapSetting (int value)
{
    if (value == 1 && impl->snapSetting.load() != 1)
        if (auto reader = impl->loader.getNewestReader())
            if (! reader->isFullyLoaded())
                reader->requestWhole();

    impl->snapSetting = value;
}

void TimeStretchSampler::setGainEnabled (bool on) { impl->gainEnabled = on; }
void TimeStretchSampler::setFiltersEnabled (bool on) { impl->filtersEnabled = on; }
void TimeStretchSampler::setFadesEnabled (bool on) { impl->fadesEnabled = on; }
void TimeStretchSampler::setPitchEnabled (bool on)
{
    impl->pitchEnabled = on;
    impl->pitchDirty = true;
}
void TimeStretchSampler::setRendererMode (bool on) { impl->rendererMode = on; }

void TimeStretchSampler::setNormalise (bool on, float levelDb)
{
    impl->normaliseLevel = levelDb;
    impl->normaliseOn = on;
}

void TimeStretchSampler::setFilterShape (float lowPassQ, bool lowPassSteep, float highPassQ, bool highPassSteep)
{
    impl->lowQ = lowPassQ;
    impl->lowSteep = lowPassSteep;
    impl->highQ = highPassQ;
    impl->highSteep = highPassSteep;
}

void TimeStretchSampler::applySamplerState (const SamplerState& state)
{
    setMidiPlaybackMode (state.getMidiPlaybackMode());
    setTargetKey (state.targetKey.get());
    setTranspose ((double) state.transposeAmount.get());
    setNormalise (state.useNormalise.get(), state.normaliseLevel.get());
}

void TimeStretchSampler::applyFilterState (const AudioFiltersState& state)
{
    setFilterShape (state.lowPassRes.get(), state.lowPassSlope.get(), state.highPassRes.get(),
                    state.highPassSlope.get());
}

void TimeStretchSampler::setGain (float gain) { impl->ownGain = gain; }

void TimeStretchSampler::setCutoffs (float highPassValue, float lowPassValue)
{
    impl->ownHighPass = highPassValue;
    impl->ownLowPass = lowPassValue;
}

void TimeStretchSampler::setFades (float fadeIn, float fadeOut)
{
    impl->ownFadeIn = fadeIn;
    impl->ownFadeOut = fadeOut;
}

float TimeStretchSampler::cutoffToHz (float value)
{
    constexpr float base = 2.7182817f;
    constexpr float factor = 0.05f;
    const auto hz = (float) std::pow ((double) base, (double) factor * (double) value + 3.0);
    return juce::jlimit (20.0f, 22000.0f, hz);
}

//==============================================================================
bool TimeStretchSampler::isNotePlaying() const { return impl->notePlaying.load(); }
bool TimeStretchSampler::isPreviewPlaying() const { return impl->previewPlaying.load(); }
double TimeStretchSampler::getPlayPosition() const { return impl->playPosition.load(); }

juce::int64 TimeStretchSampler::getLengthInSamples() const
{
    const auto reader = impl->loader.getNewestReader();
    return reader != nullptr ? reader->getLength() : 0;
}

int TimeStretchSampler::getNumChannels() const
{
    const auto reader = impl->loader.getNewestReader();
    return reader != nullptr ? reader->getNumChannels() : 0;
}

double TimeStretchSampler::getLengthInBeats() const
{
    return impl->requestedItem != nullptr ? impl->requestedItem->getLengthInBeats() : 0.0;
}

double TimeStretchSampler::getSourceSampleRate() const
{
    const auto reader = impl->loader.getNewestReader();
    return reader != nullptr ? reader->getSampleRate() : defaultSourceSampleRate;
}

double TimeStretchSampler::getOutputSampleRate() const { return impl->sampleRate; }

double TimeStretchSampler::getTimeRatio() const { return impl->timeRatioShown.load(); }
double TimeStretchSampler::getPitchScale() const { return impl->pitchScaleShown.load(); }
double TimeStretchSampler::getEffectiveRatio() const { return getTimeRatio() / getPitchScale(); }
int TimeStretchSampler::getPlayingFileId() const { return impl->playingFileId.load(); }
int TimeStretchSampler::getMidiPlaybackMode() const { return impl->midiPlaybackMode.load(); }
int TimeStretchSampler::getPlaybackMode() const { return impl->playbackMode.load(); }
float TimeStretchSampler::getGain() const { return impl->gainValue.load()->load(); }

std::shared_ptr<const juce::AudioBuffer<float>> TimeStretchSampler::getLoadedAudio() const
{
    auto reader = impl->loader.getNewestReader();

    if (reader == nullptr || ! reader->isFullyLoaded())
        return {};

    return std::shared_ptr<const juce::AudioBuffer<float>> (reader, &reader->getAudio());
}

int TimeStretchSampler::getUnderrunCount() const noexcept { return impl->underruns.load(); }

} // namespace vexa
