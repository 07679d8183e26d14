// The message-thread half of the preview engine: set-up, loading, the
// setters that hand values to the rendering thread and the queries.
// SamplerEngine is the rendering-thread half.

#include "engine/TimeStretchSampler.h"

#include "engine/BufferedSampleReader.h"
#include "engine/HostParameters.h"
#include "engine/NotePitch.h"
#include "engine/SamplerEngine.h"
#include "platform/MainLog.h"
#include "state/AudioFiltersState.h"
#include "state/SampleFile.h"
#include "state/SamplerState.h"
#include "state/TimestretcherState.h"

#include <cmath>
#include <stdexcept>

namespace vexa
{

namespace
{
    const juce::String& gainId = HostParameters::gain;
    const juce::String& highPassCutoffId = HostParameters::highPassCutoff;
    const juce::String& lowPassCutoffId = HostParameters::lowPassCutoff;
    const juce::String& fadeInId = HostParameters::fadeIn;
    const juce::String& fadeOutId = HostParameters::fadeOut;
} // namespace

//==============================================================================
juce::MidiMessage TimeStretchSampler::makeTriggerEvent (int op)
{
    // A MIDI meta event of the sequencer-specific type 0x7F: the length byte 0x02 must match the
    // two data bytes behind it, the tag and the op.
    const juce::uint8 bytes[] { 0xFF, 0x7F, 0x02, triggerTag, (juce::uint8) op };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

TimeStretchSampler::TimeStretchSampler (MainLog& log)
    : impl (std::make_unique<SamplerEngine> (log))
{
}

TimeStretchSampler::~TimeStretchSampler()
{
    // The tree still has to be alive here, since only a pointer to it is kept. Unregistering
    // before impl goes away keeps parameterChanged from reaching a destroyed engine.
    if (impl->parameters != nullptr)
    {
        impl->parameters->removeParameterListener (fadeInId, this);
        impl->parameters->removeParameterListener (fadeOutId, this);
    }
}

void TimeStretchSampler::attachParameters (juce::AudioProcessorValueTreeState& parameters)
{
    impl->parameters = &parameters;
    // Only the fades get a listener: the voice holds its own atomic copies of them, which
    // parameterChanged refreshes.
    parameters.addParameterListener (fadeInId, this);
    parameters.addParameterListener (fadeOutId, this);

    auto bind = [&parameters] (SamplerEngine::LiveValue& target, const juce::String& id)
    {
        if (auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (id)))
            target.parameter = parameter;
    };

    bind (impl->gainValue, gainId);
    bind (impl->highPassValue, highPassCutoffId);
    bind (impl->lowPassValue, lowPassCutoffId);
    bind (impl->fadeInValue, fadeInId);
    bind (impl->fadeOutValue, fadeOutId);
}

void TimeStretchSampler::parameterChanged (const juce::String& parameterID, float newValue)
{
    // With fades switched off a change writes 0 to the voice, so moving the control can't bring a
    // ramp back.
    const auto value = impl->fadesEnabled.load() ? (double) newValue : 0.0;

    if (parameterID == fadeInId)
        impl->voice.fadeIn = value;
    else if (parameterID == fadeOutId)
        impl->voice.fadeOut = value;
}

void TimeStretchSampler::setLoadListener (SampleLoadListener* listener)
{
    impl->loader.setListener (listener);
}

// setSampleFile copies the two ids into its load request, so they have to be set before it is
// called.
void TimeStretchSampler::setSampleIdentity (int fileId, int sourceId)
{
    impl->fileId = fileId;
    impl->sourceId = sourceId;
}

// Rebuilds what depends on the sample rate and resets playback. It works on the voice, filters,
// envelope and stretcher directly, without a handover, so render must not run at the same time.
void TimeStretchSampler::prepare (int maximumBlockSize, double sampleRate)
{
    juce::ignoreUnused (maximumBlockSize);
    auto& d = *impl;

    // New option words, or a new rate, need a new stretcher.
    if (d.recreateStretcher.exchange (false) || (d.stretcher.exists() && sampleRate != d.sampleRate))
        d.stretcher.destroy();

    if (! d.stretcher.exists() && sampleRate > 0.0)
    {
        // The three words are added, not or-ed, so they must not share a bit: 4 + 4 would give 8
        // and set a different bit.
        const auto options = d.baseOptions.load() + d.windowOption.load() + d.extraOption.load();
        // The offline renderer may allocate and take milliseconds over a new
        // ratio; the audio thread's stretcher is readied for every ratio here.
        d.stretcher.create (sampleRate, options, { SamplerEngine::minRealTimeRatio, maxTimeRatio },
                            d.rendererMode.load());
        d.stretcherLatency = d.stretcher.getLatency();
        d.ratioPending = true;
        d.stretchingApplied = false;
    }

    d.voice.setOutputRate (sampleRate);
    d.voice.setMidiPlaybackMode (d.midiPlaybackMode.load());

    // A note from the MIDI input ends with each prepare, while the preview note, recognised by its
    // channel, plays on.
    if (d.voice.isPlaying() && ! d.voice.isPreviewNote())
        d.voice.stop();

    if (sampleRate != d.sampleRate)
    {
        d.envelope.noteOff();
        // The stretcher test at the top compares against the previous rate, so the new one may be
        // stored only after it.
        d.sampleRate = sampleRate;
        d.envelope.setSampleRate (sampleRate);
        d.voice.setOutputRate (sampleRate);
    }

    d.highPassFilter.reset();
    d.lowPassFilter.reset();
    d.pitchDirty = true;
    d.prepared = d.stretcher.exists();
}

bool TimeStretchSampler::isPrepared() const noexcept
{
    return impl->prepared.load();
}

// Takes an item as the one to play. True means accepted, not loaded: isLoading and
// isRequestedSampleReady tell how far the load is.
bool TimeStretchSampler::setSampleFile (const SampleFile& item)
{
    auto& d = *impl;

    // The same file and id with no load running needs no second read; the key is passed to the
    // existing reader and the pitch is marked for a new calculation. While a load runs, the
    // request is queued even for the same file.
    if (d.requestedItem != nullptr && d.requestedItem->getFile() == item.getFile()
        && d.requestedItem->getSampleId() == item.getSampleId() && ! d.loader.isLoading())
    {
        if (auto reader = d.loader.getNewestReader())
            reader->setKeyClass (item.getKeyPitchClass());

        d.pitchDirty = true;
        d.restoredSampleAwaited = false;
        return true;
    }

    d.requestedItem = std::make_unique<SampleFile> (item);

    SampleLoader::Request request;
    request.item = &item;
    request.previewFile = item.getPreviewFile();
    request.playbackMode = d.playbackMode.load();
    // Reading the whole file is decided here for this load; when snap is switched to 1 later,
    // setSnapSetting asks the reader for the rest.
    request.wholeFile = d.snapSetting.load() == 1 || d.rendererMode.load();
    request.previewAllowed = ! d.rendererMode.load();
    request.rendererMode = d.rendererMode.load();
    request.fileId = d.fileId.load();
    request.sourceId = d.sourceId.load();
    d.loader.queue (request);
    // Queued first: notes now wait for this load, and only for it.
    d.restoredSampleAwaited = false;
    return true;
}

bool TimeStretchSampler::isLoading() const noexcept
{
    return impl->loader.isLoading();
}

bool TimeStretchSampler::waitUntilLoaded (int timeoutMs)
{
    return impl->loader.waitUntilIdle (timeoutMs);
}

bool TimeStretchSampler::isRequestedSampleReady() const
{
    return impl->requestedItem != nullptr && ! impl->loader.isLoading() && impl->loader.isRequestedLoadReady();
}

// From here until setSampleFile or restoredSampleSettled clears the flag, holdNotes keeps the
// latest note-on.
void TimeStretchSampler::awaitRestoredSample() noexcept
{
    impl->restoredSampleAwaited = true;
}

void TimeStretchSampler::restoredSampleSettled() noexcept
{
    impl->restoredSampleAwaited = false;
}

// Keeps a single note while the restored sample is awaited: a later note-on replaces the earlier
// one, and a note-off for its number cancels it, except in midiModeFull, where it stays waiting.
// The buffer itself is not changed.
void TimeStretchSampler::holdNotes (const juce::MidiBuffer& midi) noexcept
{
    auto& d = *impl;

    if (! d.restoredSampleAwaited.load())
        return;

    for (const auto event : midi)
    {
        const auto* data = event.data;

        // Shorter messages have no third byte, and data[2] is read below.
        if (event.numBytes < 3 || data[0] == 0xFF)
            continue;

        const auto status = data[0] & 0xF0;
        const auto number = (int) data[1];

        // A note-on with velocity 0 is a note-off in MIDI and falls through to the branch below.
        // Bytes 0x93, 60, 127 give channel 4, note 60 and level 1.0.
        if (status == 0x90 && data[2] > 0)
            d.deferred = { true, (data[0] & 0x0F) + 1, number, (float) data[2] / 127.0f };
        else if ((status == 0x80 || status == 0x90) && d.deferred.note == number
                 && d.midiPlaybackMode.load() != SamplerState::midiModeFull)
            d.deferred.waiting = false;
    }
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
    // The load is cancelled and the id stored before the flag is raised, so whoever acts on the
    // flag finds both settled.
    d.clearBelowId = d.loader.getRequestedId();
    d.unloadRequested = true;
}

bool TimeStretchSampler::hasSampleFile() const
{
    return impl->requestedItem != nullptr;
}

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

void TimeStretchSampler::trigger()
{
    impl->triggerFlag = true;
}

// Moves a note that is sounding; with none playing, or one in its release, the call does nothing.
// The fraction is stored before the trigger flag so that the restart finds it, and 1.2 is held to
// 1.0.
void TimeStretchSampler::startFromPosition (double fraction)
{
    if (impl->notePlaying.load() && ! impl->releasing.load())
    {
        impl->pendingStartFraction = juce::jlimit (0.0, 1.0, fraction);
        impl->triggerFlag = true;
    }
}

void TimeStretchSampler::stopNote()
{
    impl->stopRequested = true;
}
void TimeStretchSampler::stopVoice()
{
    impl->stopVoiceRequested = true;
}

//==============================================================================
void TimeStretchSampler::setTempo (double bpm)
{
    // A tempo sent again unchanged does not mark the pitch dirty, so it costs no new calculation.
    if (bpm != impl->tempo.load())
    {
        impl->tempo = bpm;
        impl->pitchDirty = true;
    }
}

// Here and in the setters below the value is stored before pitchDirty: the other way round the
// flag could be used up with the old value still in place, and the change would go unnoticed.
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

void TimeStretchSampler::setZeroLatency (bool on)
{
    impl->zeroLatency = on;
}

void TimeStretchSampler::setTranspose (double semitones)
{
    impl->transpose = semitones;
    impl->pitchDirty = true;
}

// Thirteen values are accepted, 0 to 12, one more than there are pitch classes; -1 becomes 0 and
// 15 becomes 12.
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
    // Said once here for the whole table, never per note on the audio thread.
    int folded = 0, silent = 0;

    for (int note = 0; note < TuningTable::numNotes; ++note)
    {
        const auto ratio = table.getRatio (note);

        // Tested first, so that a ratio with no usable result is counted as silent and not as
        // folded too.
        if (NotePitch::range.fold (ratio) <= 0.0)
            ++silent;
        else if (! NotePitch::range.contains (ratio))
            ++folded;
    }

    if (folded > 0 || silent > 0)
        impl->log.log ("TimeStretchSampler:: Tuning has " + juce::String (folded)
                       + " notes beyond eight octaves of the sample's pitch, played folded by octaves into them, and "
                       + juce::String (silent) + " notes without a usable ratio, left silent");

    // The voice's table is a plain object belonging to the rendering thread, so the new one goes
    // through a handover, its ratios unchanged by the count above.
    impl->tuningHandover.write (table);
}

// This and the next two setters only store a word and raise a flag; prepare clears it and builds
// the stretcher, so several changes in a row cost one rebuild.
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

// These options ask for no rebuild in prepare. The five are stored one by one and the flag last,
// so that whoever sees it finds the full set.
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

bool TimeStretchSampler::isStretchEnabled() const
{
    return impl->stretchEnabled.load();
}

StretchOptions TimeStretchSampler::getStretchOptions() const
{
    StretchOptions options;
    options.transients = impl->optionTransients.load();
    options.detector = impl->optionDetector.load();
    options.pitch = impl->optionPitch.load();
    options.phase = impl->optionPhase.load();
    options.formant = impl->optionFormant.load();
    return options;
}

int TimeStretchSampler::getWindowOption() const
{
    return impl->windowOption.load();
}
int TimeStretchSampler::getExtraOption() const
{
    return impl->extraOption.load();
}
bool TimeStretchSampler::isPitchViaStretcher() const
{
    return impl->pitchViaStretcher.load();
}

// Zero latency wins over everything else. Before prepare has built a stretcher a fixed figure is
// given; after that the stretcher's own latency counts only while stretching is on.
int TimeStretchSampler::getLatencySamples() const
{
    if (impl->zeroLatency.load())
        return 0;

    if (! impl->prepared.load())
        return latencyBeforeStretcher;

    return impl->stretchEnabled.load() ? impl->stretcherLatency.load() : 0;
}

//==============================================================================
void TimeStretchSampler::setMidiPlaybackMode (int mode)
{
    impl->midiPlaybackMode = juce::jlimit (0, 2, mode);
}
// The limits match the voice's Mode values, forward 0 to pingPongReverse 3, so the stored number
// can be used as a mode directly.
void TimeStretchSampler::setPlaybackMode (int mode)
{
    impl->playbackMode = juce::jlimit (0, 3, mode);
    impl->voice.mode = impl->playbackMode.load();
}
void TimeStretchSampler::setLoopPreview (bool on)
{
    impl->voice.loopPreview = on;
}

void TimeStretchSampler::setPlayStart (double fraction)
{
    impl->voice.playStart = juce::jlimit (0.0, 1.0, fraction);

    // Forward playback begins at this marker, so its frames are asked for ahead of the note: 0.25
    // of a 400000-frame sample requests position 100000. Without a reader there is nothing to
    // fetch yet.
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

    // Modes 1 to 3 run backward from the end at some point, so there the end is the marker to have
    // loaded.
    if (impl->playbackMode.load() != 0)
        if (auto reader = impl->loader.getNewestReader())
            reader->request (BufferedSampleReader::markerSlot, (juce::int64) ((double) reader->getLength() * fraction),
                             BufferedSampleReader::prefetchFrames, false);
}

void TimeStretchSampler::setSnapSetting (int value)
{
    // Only the change to 1 asks for the rest of a partly loaded file, so the old setting has to be
    // compared before it is overwritten.
    if (value == 1 && impl->snapSetting.load() != 1)
        if (auto reader = impl->loader.getNewestReader())
            if (! reader->isFullyLoaded())
                reader->requestWhole();

    impl->snapSetting = value;
}

void TimeStretchSampler::setGainEnabled (bool on)
{
    impl->gainEnabled = on;
}
void TimeStretchSampler::setFiltersEnabled (bool on)
{
    impl->filtersEnabled = on;
}
void TimeStretchSampler::setFadesEnabled (bool on)
{
    impl->fadesEnabled = on;
}
void TimeStretchSampler::setPitchEnabled (bool on)
{
    impl->pitchEnabled = on;
    impl->pitchDirty = true;
}
// Read when prepare creates the stretcher and when setSampleFile queues a load, so it has to be
// set before both.
void TimeStretchSampler::setRendererMode (bool on)
{
    impl->rendererMode = on;
}

void TimeStretchSampler::setNormalise (bool on, float levelDb)
{
    // The level goes in before the switch, so normalising can't start with the previous level.
    impl->normaliseLevel = levelDb;
    impl->normaliseOn = on;
}

// The low-pass pair comes first here, while setCutoffs takes the high-pass value first; swapped
// arguments would still compile.
void TimeStretchSampler::setFilterShape (float lowPassQ, bool lowPassSteep, float highPassQ, bool highPassSteep)
{
    impl->lowQ = lowPassQ;
    impl->lowSteep = lowPassSteep;
    impl->highQ = highPassQ;
    impl->highSteep = highPassSteep;
}

// Goes through the setters so that their limits and the pitch flag apply to the state's values
// too.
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

void TimeStretchSampler::setGain (float gain)
{
    impl->gainValue.own = gain;
}

void TimeStretchSampler::setCutoffs (float highPassValue, float lowPassValue)
{
    impl->highPassValue.own = highPassValue;
    impl->lowPassValue.own = lowPassValue;
}

void TimeStretchSampler::setFades (float fadeIn, float fadeOut)
{
    impl->fadeInValue.own = fadeIn;
    impl->fadeOutValue.own = fadeOut;
}

//==============================================================================
bool TimeStretchSampler::isNotePlaying() const
{
    return impl->notePlaying.load();
}
bool TimeStretchSampler::isPreviewPlaying() const
{
    return impl->previewPlaying.load();
}
double TimeStretchSampler::getPlayPosition() const
{
    return impl->playPosition.load();
}

juce::int64 TimeStretchSampler::getLengthInSamples() const
{
    // The shared pointer keeps the reader alive for this call even if the loader replaces it
    // meanwhile; with no reader the length is 0.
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

double TimeStretchSampler::getOutputSampleRate() const
{
    return impl->sampleRate;
}

double TimeStretchSampler::getTimeRatio() const
{
    return impl->timeRatioShown.load();
}
double TimeStretchSampler::getPitchScale() const
{
    return impl->pitchScaleShown.load();
}
double TimeStretchSampler::getEffectiveRatio() const
{
    // A time ratio of 3.0 with a pitch scale of 1.5 gives 2.0. The two are read one after the
    // other and may stem from different updates.
    return getTimeRatio() / getPitchScale();
}
int TimeStretchSampler::getPlayingFileId() const
{
    return impl->playingFileId.load();
}
int TimeStretchSampler::getMidiPlaybackMode() const
{
    return impl->midiPlaybackMode.load();
}
int TimeStretchSampler::getPlaybackMode() const
{
    return impl->playbackMode.load();
}
float TimeStretchSampler::getGain() const
{
    return impl->gainValue.load();
}

std::shared_ptr<const juce::AudioBuffer<float>> TimeStretchSampler::getLoadedAudio() const
{
    auto reader = impl->loader.getNewestReader();

    if (reader == nullptr || ! reader->isFullyLoaded())
        return {};

    // Points at the buffer but shares ownership of the reader, so the audio lives as long as the
    // caller holds it, even after another sample is loaded.
    return std::shared_ptr<const juce::AudioBuffer<float>> (reader, &reader->getAudio());
}

int TimeStretchSampler::getUnderrunCount() const noexcept
{
    return impl->underruns.load();
}

} // namespace vexa
