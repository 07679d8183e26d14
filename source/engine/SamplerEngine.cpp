/*
 * Plays the selected sample into the host's audio blocks, in response to MIDI and to requests from
 * other threads. Those requests wait in shared flags and values until applyMessages() takes them
 * at the start of render(). The block is then cut into slices, and each goes through plainPath(),
 * where the voice writes straight to the buffer, or stretchedPath(), where the stretcher pulls
 * from the voice. Both split a slice at its MIDI events, which handleEvent() turns into note
 * starts and releases. Gain, filters and the output ceiling follow in that order. Readers belong
 * to the loader, so a replaced one goes back through loader.retire().
 */
#include "engine/SamplerEngine.h"

#include "engine/BufferedSampleReader.h"
#include "engine/HostParameters.h"
#include "engine/NotePitch.h"
#include "platform/MainLog.h"
#include "state/SampleFile.h"

#include <cmath>

namespace vexa
{

namespace
{
    // The sampler's own names, as the rendering code reads them.
    constexpr auto previewNote = TimeStretchSampler::previewNote;
    constexpr auto previewChannel = TimeStretchSampler::previewChannel;
    constexpr auto previewVelocity = TimeStretchSampler::previewVelocity;
    constexpr auto stretchBufferFrames = TimeStretchSampler::stretchBufferFrames;
    constexpr auto minimumSubBlockSize = TimeStretchSampler::minimumSubBlockSize;
    constexpr auto minTimeRatio = TimeStretchSampler::minTimeRatio;
    constexpr auto maxTimeRatio = TimeStretchSampler::maxTimeRatio;
    constexpr auto minPitchScale = TimeStretchSampler::minPitchScale;
    constexpr auto maxPitchScale = TimeStretchSampler::maxPitchScale;
    constexpr auto defaultSampleTempo = TimeStretchSampler::defaultSampleTempo;
    constexpr RatioRange tempoRange { minTimeRatio, maxTimeRatio };

    // render() cuts its slices to stretchBufferFrames, so the stretcher's own buffer size has to
    // agree with it.
    static_assert (stretchBufferFrames == PreviewStretcher::bufferFrames);

    // Laid out as a five-byte MIDI meta event, because handleEvent() reads the operation from the
    // fifth byte. A trigger from the interface thus takes the same path as one found in the MIDI
    // buffer.
    const juce::uint8 triggerStartBytes[] { 0xFF, 0x7F, 0x02, TimeStretchSampler::triggerTag,
                                            (juce::uint8) TimeStretchSampler::triggerStart };
    const MidiEventCursor::Event triggerStartEvent { triggerStartBytes, (int) sizeof (triggerStartBytes), 0 };
} // namespace

SamplerEngine::SamplerEngine (MainLog& logToUse)
    : log (logToUse),
      loader (logToUse)
{
    // The release paths only tell the envelope to let go; the voice is stopped from this callback,
    // so a release can still sound.
    envelope.onIdle = [this]
    { voice.stop(); };
}

// The time ratios the stretcher renders: on the audio thread those its
// buffers were grown for (warmUpStretcher); offline, the tempo's own range.
RatioRange SamplerEngine::stretcherTimeRange() const noexcept
{
    return { rendererMode.load() ? minTimeRatio : minRealTimeRatio, maxTimeRatio };
}

const SampleFile* SamplerEngine::currentItem() const noexcept
{
    return currentReader != nullptr ? currentReader->getItem() : nullptr;
}

bool SamplerEngine::currentPlayable() const noexcept
{
    return currentReader != nullptr && currentReader->getStatus() == BufferedSampleReader::ready;
}

void SamplerEngine::takeHandedOverReader() noexcept
{
    if (auto* ready = loader.takeReady())
    {
        // A reader that was still pending is given back unplayed; retire() ignores null, so the
        // first one needs no special case.
        loader.retire (pendingReader);
        pendingReader = ready;
    }

    // Readers of loads older than this id are dropped before a note can use them: with 7, load 6
    // goes and load 7 stays.
    const auto clearBelow = clearBelowId.load();

    if (pendingReader != nullptr && pendingReader->loadId < clearBelow)
    {
        loader.retire (pendingReader);
        pendingReader = nullptr;
    }
}

// Runs only when a note starts, so a sample that arrives during playback doesn't replace the one
// being heard. Without an end marker the loop covers the whole file, 0 to 1, although the first
// pass still begins at the start point.
void SamplerEngine::swapInPendingSample() noexcept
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

// The order counts: the waiting note comes last, so that an unload or a stop in the same block can
// still drop it, and it starts with the tuning, options and pitch set above.
void SamplerEngine::applyMessages() noexcept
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
        // Sound is cut before the reader it comes from is given back. A pending reader is left
        // alone here; clearBelowId decides about that one.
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
        // Unlike the two requests above, which reset the envelope, this one lets the note go
        // through its release.
        envelope.noteOff();
        deferred.waiting = false;
    }

    const auto mode = midiPlaybackMode.load();

    if (mode != voice.getMidiPlaybackMode())
        voice.setMidiPlaybackMode (mode);

    if (optionsDirty.exchange (false) && stretcher.exists())
        stretcher.applyOptions (optionTransients.load(), optionDetector.load(), optionPitch.load(),
                                optionPhase.load(), optionFormant.load());

    const auto nowStretching = stretching();

    if (nowStretching != stretchingApplied)
    {
        stretchingApplied = nowStretching;

        if (nowStretching)
            primeStretcher();

        // Switching the stretcher on or off can change who shifts the pitch, so the ratios are
        // worked out again even though no pitch setting moved.
        pitchDirty = true;
    }

    if (pitchDirty.exchange (false))
        refreshPitch (currentNote);

    if (deferred.waiting && ! sampleAwaited())
    {
        takeHandedOverReader();
        // Cleared before the call because startNote() sets it again if yet another sample is
        // awaited by then.
        deferred.waiting = false;
        startNote (deferred.channel, deferred.note, deferred.velocity);
    }
}

void SamplerEngine::refreshPitch (int note) noexcept
{
    keyDistance = 0;

    if (currentReader != nullptr)
        keyDistance = BufferedSampleReader::keyDistance (currentReader->getKeyClass(), targetKey.load());

    const auto amount = transpose.load();
    // Truncation goes towards zero, so both parts keep the sign: 2.75 becomes 2 and 0.75, -1.25
    // becomes -1 and -0.25.
    auto semitones = std::trunc (amount);
    auto fraction = amount - semitones;
    auto distance = keyDistance;

    if (! pitchEnabled.load())
        semitones = fraction = distance = 0;

    // updateStretchRatio() reads these members, so they have to be stored before it is called.
    transposeSemitones = semitones;
    transposeFraction = fraction;
    keyDistance = distance;
    voice.setPitchOffsets (distance, semitones, fraction);
    updateStretchRatio (note);
    voice.updatePitchRatio (stretching() && stretcherPitches());
}

void SamplerEngine::updateStretchRatio (int note) noexcept
{
    const auto* item = currentItem();

    if (item == nullptr)
        return;

    currentNote = note;

    // The tempo ratio is a factor of duration: a sample at 140 BPM under a host tempo of 70 gives
    // 140 / 70 = 2, twice as long. A positive tempo edited by the user takes the place of the
    // item's own.
    auto sourceTempo = item->getTempo() > 0.0 ? item->getTempo() : defaultSampleTempo;
    const auto edited = sampleTempo.load();

    if (edited > 0.0 && edited != sourceTempo)
        sourceTempo = edited;

    // A non-finite ratio (a host tempo of 0) plays at the sample's own tempo.
    auto ratio = tempoRange.fold (sourceTempo / tempo.load());

    if (ratio <= 0.0)
        ratio = 1.0;

    // A loaded tuning gives the note's ratio; equal temperament otherwise.
    // A note without a pitch keeps the ratios it had: its voice stays silent.
    const auto offset = pitchEnabled.load() ? keyDistance + transposeSemitones + transposeFraction : 0.0;
    const auto p = NotePitch::of (tuning, note, offset);

    if (p <= 0.0)
        return;

    double newPitch, newTime;

    if (stretcherPitches())
    {
        newPitch = juce::jlimit (minPitchScale, maxPitchScale, p);
        newTime = ratio;
    }
    else
    {
        // The voice shifts the pitch, the stretcher restores the duration:
        // within the range the stretcher was prepared for, whole octaves of
        // duration are given up at the extremes rather than rendering at a
        // ratio it can't.
        newPitch = p;
        // A note an octave up has p = 2: the voice runs through the sample in half the time, and
        // with a tempo ratio of 1 the stretcher gets 2 to make up for it.
        newTime = stretcherTimeRange().fold (ratio * p);
    }

    if (newPitch != pitchScale || newTime != timeRatio)
    {
        // Only a real change is marked. The stretcher receives it from stretchedPath() or
        // primeStretcher(), not here.
        pitchScale = newPitch;
        timeRatio = newTime;
        ratioPending = true;
    }

    timeRatioShown = timeRatio;
    pitchScaleShown = pitchScale;
}

void SamplerEngine::passRatiosToStretcher() noexcept
{
    // When the voice already shifts the pitch, the stretcher is given 1.0; passing pitchScale
    // would shift it twice.
    stretcher.setRatios (timeRatio, stretcherTimeRange(), stretcherPitches() ? pitchScale : 1.0,
                         { minPitchScale, maxPitchScale });
    ratioPending = false;
}

// Feeds silence through the delay of a freshly reset stretcher; with zero
// latency its first output frames (the delay) are dropped.
void SamplerEngine::primeStretcher() noexcept
{
    stretcher.reset();
    // The ratios go in after the reset and before the priming, so the silence is fed at the ratios
    // the note will use. The returned latency later tells render() how long a tail can last.
    passRatiosToStretcher();
    stretcherLatency = stretcher.prime (voice, zeroLatency.load());
}

void SamplerEngine::startNote (int channel, int note, float velocity) noexcept
{
    if (! prepared.load())
        return;

    // The old note is silenced before swapInPendingSample() gives its reader back.
    envelope.reset();
    takeHandedOverReader();
    swapInPendingSample();

    // The sample asked for is still being opened: the note starts when it arrives.
    if (sampleAwaited())
    {
        // There is room for one waiting note, so a later one replaces it. The event's velocity and
        // channel are kept for the delayed start.
        deferred = { true, channel, note, velocity };
        return;
    }

    // Needs the reader swapped in above, because the key distance and the source tempo come from
    // the new sample.
    refreshPitch (note);

    voice.fadeIn = fadesEnabled.load() ? (double) fadeInValue.load() : 0.0;
    voice.fadeOut = fadesEnabled.load() ? (double) fadeOutValue.load() : 0.0;

    playingFileId = fileId.load();

    // A reader whose file failed to open starts neither voice nor envelope, so its note stays
    // silent.
    if (currentPlayable())
    {
        voice.start (note, channel, currentReader, stretching() && stretcherPitches());
        envelope.noteOn();
        envelope.setGain (velocity);

        // A requested start position serves one note: the exchange puts back -1, which means none.
        // It is applied after voice.start(); 0.25 of 48000 frames moves the voice to frame 12000.
        const auto startFraction = pendingStartFraction.exchange (-1.0);

        if (startFraction > -1.0)
            voice.setPosition ((double) currentReader->getLength() * startFraction);
    }

    lastNote = note;

    if (stretching())
    {
        // Drops output left from the previous note, which would otherwise sound at the start of
        // this one.
        stretcher.clearOutput();
        primeStretcher();
    }
}

void SamplerEngine::handleEvent (const MidiEventCursor::Event& event) noexcept
{
    const auto* data = event.data;

    if (event.size <= 0)
        return;

    if (data[0] == 0xFF)
    {
        if (event.size >= 5 && data[1] == 0x7F)
        {
            const auto op = data[4];

            if (op == TimeStretchSampler::triggerRelease)
            {
                envelope.noteOff();
                deferred.waiting = false;
            }
            else if (op == TimeStretchSampler::triggerStart || op == TimeStretchSampler::triggerStartOnBoundary)
            {
                startNote (previewChannel, previewNote, previewVelocity);
            }
        }
        return;
    }

    const auto status = data[0] & 0xF0;

    // Leaves out system messages and the two-byte channel messages, so the two data bytes read
    // below are there.
    if (status < 0x80 || status > 0xE0 || event.size < 3)
        return;

    const auto channel = (data[0] & 0x0F) + 1;
    const auto number = (int) data[1];
    const auto value = (int) data[2];

    // By MIDI convention a note-on with velocity 0 is a note-off, so it falls through to the next
    // branch.
    if (status == 0x90 && value > 0)
    {
        startNote (channel, number, (float) value / 127.0f);
    }
    else if (status == 0x80 || status == 0x90)
    {
        // In full mode a key release is ignored and the note plays on. Otherwise only the key that
        // is sounding can end it, so letting go of an earlier key doesn't cut a newer note.
        if (voice.getNote() == number && midiPlaybackMode.load() != SamplerState::midiModeFull)
            envelope.noteOff();

        // A key let go before its sample has arrived must not start a note afterwards.
        if (deferred.waiting && deferred.note == number && midiPlaybackMode.load() != SamplerState::midiModeFull)
            deferred.waiting = false;
    }
    else if (status == 0xB0 && (number == 120 || number == 123))
    {
        envelope.noteOff();
        deferred.waiting = false;
    }
}

void SamplerEngine::renderVoice (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    if (count <= 0)
        return;

    voice.render (buffer, start, count);
    envelope.applyToBuffer (buffer, start, count);
}

void SamplerEngine::plainPath (juce::AudioBuffer<float>& buffer, int sliceStart, int sliceLength,
                               MidiEventCursor& events) noexcept
{
    const auto sliceEnd = sliceStart + sliceLength;
    auto start = sliceStart;
    auto remaining = sliceLength;
    auto first = true;
    MidiEventCursor::Event event;

    // With events at frames 0 and 100 of a slice, the first is handled at once, 100 frames are
    // rendered, then the second is handled and the rest follows. After a split, an event closer
    // than minimumSubBlockSize is applied early, at that split, which avoids rendering tiny
    // pieces.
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

void SamplerEngine::stretchedPath (juce::AudioBuffer<float>& buffer, int sliceStart, int sliceLength,
                                   MidiEventCursor& events) noexcept
{
    if (ratioPending)
        passRatiosToStretcher();

    auto done = 0;
    auto lastSplit = 0;
    auto first = true;
    MidiEventCursor::Event event;

    while (done < sliceLength)
    {
        const auto remaining = sliceLength - done;

        if (! events.peekBefore (sliceStart + sliceLength, event))
        {
            stretcher.pull (buffer, sliceStart + done, remaining, voice, envelope);
            break;
        }

        const auto position = event.position - sliceStart;

        if (position >= lastSplit + remaining)
        {
            stretcher.pull (buffer, sliceStart + done, remaining, voice, envelope);
            handleEvent (event);
            events.next();
            break;
        }

        // The same splitting rule as in plainPath(). No frames are produced on this branch, but
        // the cursor moves on, so the loop still comes to an end.
        if ((first && position - lastSplit < 1) || (! first && position - lastSplit < minimumSubBlockSize))
        {
            handleEvent (event);
            events.next();
            continue;
        }

        first = false;

        if (done < position)
            done += stretcher.pull (buffer, sliceStart + done, position - done, voice, envelope);

        handleEvent (event);
        events.next();
        lastSplit = position;

        if (ratioPending)
            passRatiosToStretcher();
    }

    // The loop can end with events of this slice still unread. They are handled now, so the next
    // slice begins with its own.
    while (events.peekBefore (sliceStart + sliceLength, event))
    {
        handleEvent (event);
        events.next();
    }
}

void SamplerEngine::applyGain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    auto gain = (double) gainValue.load();
    const auto* item = currentItem();

    // Normalising replaces the gain setting instead of adding to it. At a level of 0 dB a peak of
    // 0.25 asks for a gain of 4, subject to maxNormaliseGain; without a measured peak the gain
    // setting stays in force.
    if (normaliseOn.load() && item != nullptr)
    {
        const auto peak = item->getPeakLevel();

        // 0 is silence: unity gain; -1 (or any other negative) is not measured.
        if (peak == 0.0)
            gain = 1.0;
        else if (peak > 0.0)
            gain = std::min (std::pow (10.0, normaliseLevel.load() / 20.0) / peak,
                             TimeStretchSampler::maxNormaliseGain);
    }

    if (! std::isfinite (gain))
        gain = 1.0;

    if (gain != 1.0)
        buffer.applyGain (0, numSamples, (float) gain);
}

void SamplerEngine::applyFilters (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // Coefficients are set from the shared values on each call, so a moved control takes effect
    // with the next block.
    highPassFilter.setCoefficients (HostParameters::cutoffToHertz (highPassValue.load()), sampleRate, highQ.load(),
                                    highSteep.load());
    lowPassFilter.setCoefficients (HostParameters::cutoffToHertz (lowPassValue.load()), sampleRate, lowQ.load(),
                                   lowSteep.load());
    PreviewFilter::processInSeries (highPassFilter, lowPassFilter, buffer, 0, numSamples);
}

void SamplerEngine::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples) noexcept
{
    numSamples = std::min (numSamples, buffer.getNumSamples());

    if (buffer.getNumChannels() == 0 || numSamples <= 0)
        return;

    buffer.clear (0, numSamples);

    if (! prepared.load())
    {
        // A trigger that comes before the engine is prepared is dropped, so it doesn't sound
        // unexpectedly later.
        triggerFlag = false;
        return;
    }

    applyMessages();

    const auto triggered = triggerFlag.exchange (false);
    MidiEventCursor events (midi, triggered ? &triggerStartEvent : nullptr);
    const auto stretched = stretching();

    // Once a stopped note's tail has played out, an idle stretcher is not
    // run on silence: the block stays silent until the next event.
    if (stretched && voice.isPlaying())
        stretchTailLeft = stretcherLatency.load() + 2 * stretchBufferFrames;

    // If the tail is 3000 frames and blocks are 512, six more blocks run after the voice stops,
    // taking the count to -72, and the seventh is idle. A MIDI event, a trigger or a waiting note
    // ends the idling at once.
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

    MidiEventCursor::Event event;

    // Events positioned at or past the end of the block are still handled, so a late note-off
    // isn't lost; what they change is heard from the next block on.
    while (events.peek (event))
    {
        handleEvent (event);
        events.next();
    }

    if (gainEnabled.load())
        applyGain (buffer, numSamples);

    if (filtersEnabled.load())
        applyFilters (buffer, numSamples);

    // Nothing but finite samples within the ceiling leaves the engine.
    constexpr auto ceiling = TimeStretchSampler::outputCeiling;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            // Tested before the limit because NaN fails every comparison and would pass through
            // jlimit unchanged. The loop comes after the filters so that their output is covered
            // too.
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
            else
                data[i] = juce::jlimit (-ceiling, ceiling, data[i]);
        }
    }

    // Published once the block is finished, so these values describe the state after its last
    // event.
    notePlaying = voice.isPlaying();
    previewPlaying = voice.isPlaying() && voice.isPreviewNote();
    releasing = envelope.isReleasing();
    playPosition = voice.getPlayPosition();
    underruns = voice.getUnderruns();
}

} // namespace vexa
