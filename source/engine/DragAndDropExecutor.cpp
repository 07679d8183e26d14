/*
 * Turns the selected sample and its current edits into a file that can be dragged out, rendering a
 * WAV in the background ahead of the drag. Change notifications and the parameter poll lead to
 * settingsChanged, which works out the target name and, when that or the settings differ, raises
 * the generation and starts the debounce timer. When the timer fires, startRender snapshots the
 * states into a Job and registers the client, and renderSlice takes that job through set-up,
 * loading and block-by-block writing. The job is handed over under renderLock, while progress and
 * completion travel through atomics, with the generation tying a result to the settings it was
 * made for. At the drag, dragProcessed moves the finished work file to its target.
 */
#include "engine/DragAndDropExecutor.h"

#include "engine/BufferedSampleReader.h"
#include "engine/ExternalFileDrag.h"
#include "engine/HostParameters.h"
#include "engine/RenderedWav.h"
#include "engine/StretchOptions.h"
#include "platform/MainLog.h"
#include "platform/PrivateTempFolder.h"
#include "state/AudioFiltersState.h"
#include "state/AudioLibraryItem.h"
#include "state/DownloadStatus.h"
#include "state/DragOptionState.h"
#include "state/HostState.h"
#include "state/SampleFile.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"

#include <cmath>

namespace vexa
{

namespace
{
const juce::String& gainId = HostParameters::gain;
const juce::String& filtersEnabledId = HostParameters::filtersEnabled;
const juce::String& highPassCutoffId = HostParameters::highPassCutoff;
const juce::String& lowPassCutoffId = HostParameters::lowPassCutoff;
const juce::String& fadeInId = HostParameters::fadeIn;
const juce::String& fadeOutId = HostParameters::fadeOut;

// Every parameter that shapes a render.
const juce::String* const renderParameters[] { &gainId, &filtersEnabledId, &highPassCutoffId,
                                               &lowPassCutoffId, &fadeInId, &fadeOutId };

// Fallback for an absent cutoff parameter: the top of the range, where the low-pass takes away
// least.
constexpr float defaultLowPass = HostParameters::maxCutoff;
} // namespace

//==============================================================================
// Everything one render needs, snapshotted on the message thread.
struct DragAndDropExecutor::Job
{
    // The generation this job was made for; renderSlice drops the job once the executor's own
    // number has moved on.
    int generation = 0;
    // The job's own SampleFile object, so markers and key can be changed here without touching the
    // preview's.
    std::unique_ptr<SampleFile> record;
    RenderSettings settings;
    juce::File target, workFile;
    double rate = minimumRenderRate;
    int channels = 2;

    int playbackMode = 0;
    double startPoint = 0.0, endPoint = 1.0;
    // When false, endPoint is ignored and the region runs to the end of the sample (1.0).
    bool endMarker = true;
    double targetTempo = 120.0;
    StretchOptions stretchOptions;
    int targetKey = 0;
    double transpose = 0.0;
    bool normalise = false;
    float normaliseLevel = SamplerState::defaultNormaliseLevel;
    float lowQ = 1.0f, highQ = 1.0f;
    bool lowSteep = false, highSteep = false;
    float gain = 1.0f, highPass = 0.0f, lowPass = defaultLowPass, fadeIn = 0.0f, fadeOut = 0.0f;
};

class DragAndDropExecutor::RenderClient : public juce::TimeSliceClient
{
public:
    explicit RenderClient (DragAndDropExecutor& ownerToUse) : owner (ownerToUse) {}
    // A negative result takes the client off the thread's list; any other is the wait in
    // milliseconds before the next call.
    int useTimeSlice() override { return owner.renderSlice(); }

private:
    DragAndDropExecutor& owner;
};

// Parameter changes from the audio thread (automation) are only flagged
// there and picked up here on the message thread.
class DragAndDropExecutor::ParameterPoll : public juce::Timer
{
public:
    explicit ParameterPoll (DragAndDropExecutor& ownerToUse) : owner (ownerToUse) {}
    void timerCallback() override { owner.pollParameters(); }

private:
    DragAndDropExecutor& owner;
};

//==============================================================================
DragAndDropExecutor::DragAndDropExecutor (VexaModel& modelToUse, SettingsState& settingsToUse, MainLog& logToUse,
                                          ExternalFileDrag& dragToUse)
    : model (modelToUse),
      settings (settingsToUse),
      log (logToUse),
      drag (dragToUse),
      renderSampler (logToUse),
      client (std::make_unique<RenderClient> (*this)),
      poll (std::make_unique<ParameterPoll> (*this))
{
    renderSampler.setRendererMode (true);
    renderSampler.setSnapSetting (1);
    renderSampler.setLoopPreview (false);
}

// Stops the sources of new work first (slices, timers, listeners), then the render thread, and
// only then frees the writer and job that a slice could still be using.
DragAndDropExecutor::~DragAndDropExecutor()
{
    // Makes a slice that starts from here on abandon its job instead of rendering another block.
    renderAllowed = false;
    poll->stopTimer();
    stopTimer();

    if (attached)
    {
        model.getSelectedSampleState()->removeChangeListener (this);
        model.getDragOptionState()->removeChangeListener (this);
        model.getTimestretcherState()->removeChangeListener (this);
        model.getSamplerState()->removeChangeListener (this);
        model.getHostState()->removeChangeListener (this);
        model.getAudioFiltersState()->removeChangeListener (this);
        settings.removeChangeListener (this);

        if (parameters != nullptr)
            for (const auto* id : renderParameters)
                parameters->removeParameterListener (*id, this);
    }

    // Waits for a slice that is being run, so the client isn't called again after this returns.
    renderThread.removeTimeSliceClient (client.get());
    renderThread.stopThread (stopTimeoutMs);

    const juce::ScopedLock sl (renderLock);
    closeWriter();
    job.reset();
}

// The sampler isn't owned: it must stay alive for as long as it is set here.
void DragAndDropExecutor::setSampler (TimeStretchSampler* sampler) { previewSampler = sampler; }

// Moves the listener registrations from the old parameters to the new. Before attaching there are
// none to move, and attachToModel registers with whatever is set by then. The old object must
// still exist during this call.
void DragAndDropExecutor::setParameters (juce::AudioProcessorValueTreeState* parametersToUse)
{
    if (attached && parameters != nullptr)
        for (const auto* id : renderParameters)
            parameters->removeParameterListener (*id, this);

    parameters = parametersToUse;

    if (attached && parameters != nullptr)
        for (const auto* id : renderParameters)
            parameters->addParameterListener (*id, this);
}

void DragAndDropExecutor::attachToModel()
{
    if (attached)
        return;

    // Every state and parameter the rendered audio or its name depends on.
    model.getSelectedSampleState()->addChangeListener (this);
    model.getDragOptionState()->addChangeListener (this);
    model.getTimestretcherState()->addChangeListener (this);
    model.getSamplerState()->addChangeListener (this);
    model.getHostState()->addChangeListener (this);
    model.getAudioFiltersState()->addChangeListener (this);
    settings.addChangeListener (this);

    if (parameters != nullptr)
        for (const auto* id : renderParameters)
            parameters->addParameterListener (*id, this);

    // The baseline for changeListenerCallback: without it the first host notification would look
    // like a tempo change.
    lastHostTempo = model.getHostState()->tempo.get();
    // Set after the registrations, and the mark by which setParameters and the destructor know
    // there are listeners to remove. Attaching doesn't itself start a render; the next change
    // does.
    attached = true;
    renderAllowed = true;
    poll->startTimer (parameterPollMs);
}

//==============================================================================
float DragAndDropExecutor::parameterValue (const juce::String& id, float fallback) const
{
    // The raw value is an atomic in the parameter's own units, not normalised to 0..1. The
    // fallback covers both missing parameters and an unknown id.
    if (parameters != nullptr)
        if (auto* value = parameters->getRawParameterValue (id))
            return value->load();

    return fallback;
}

juce::String DragAndDropExecutor::parameterText (const juce::String& id) const
{
    if (parameters != nullptr)
        if (auto* parameter = parameters->getParameter (id))
            return parameter->getCurrentValueAsText();

    return {};
}

// Works out which kinds of edit are in effect, not their amounts. The result decides whether the
// library file will do, and it is compared with storedSettings to tell whether a render still
// fits.
RenderSettings DragAndDropExecutor::getRenderSettings() const
{
    const auto& sampler = *model.getSamplerState();
    const auto& selected = *model.getSelectedSampleState();

    RenderSettings rs;
    rs.pitched = sampler.useTargetKey.get() || sampler.transposeAmount.get() != 0.0f;
    rs.stretched = model.getTimestretcherState()->stretchEnabled.get();
    // The end point counts only with its marker on, the start point in either case: start 0 and
    // end 0.5 with the marker off is untrimmed, while start 0.25 is trimmed whatever the marker
    // says.
    rs.trimmed = selected.startPoint.get() != 0.0f
                 || (selected.endMarkerEnabled.get() && selected.endPoint.get() != 1.0f);
    // The parameter's grid starts at its minimum, so unity is only ever within a step of 1.
    rs.gain = std::abs (parameterValue (gainId, 1.0f) - 1.0f) >= HostParameters::gainStep;
    rs.filtered = parameterValue (filtersEnabledId, 0.0f) > 0.0f;
    rs.faded = parameterValue (fadeInId, 0.0f) > 0.0f || parameterValue (fadeOutId, 0.0f) > 0.0f;
    rs.stereo = previewSampler != nullptr && previewSampler->getNumChannels() > 1;
    rs.forwardOnly = (int) selected.playbackMode.get() == forwardPlayback;
    rs.dragRaw = model.getDragOptionState()->DRAG_RAW.get();
    return rs;
}

// Collects the values the target's path is built from. They are read afresh from the states, so
// the same states give the same path here and at the time of the drag.
RenderTarget::Facts DragAndDropExecutor::gatherFacts (const AudioLibraryItem& item) const
{
    const auto& sampler = *model.getSamplerState();
    const auto& selected = *model.getSelectedSampleState();
    const auto& stretcher = *model.getTimestretcherState();
    const auto& filters = *model.getAudioFiltersState();

    RenderTarget::Facts facts;
    facts.filePath = item.getFile().getFullPathName();

    // customFolder stays at its default unless the chosen folder can be used now, so a removed
    // drive or a deleted folder doesn't end up in the path.
    if (settings.useCustomRenderedFilesPath.get())
    {
        const auto folder = settings.pathForRenderedFiles.get();

        // The absolute-path test has to come first: juce::File expects an absolute path and
        // asserts on a relative one in debug builds.
        if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder) && juce::File (folder).isDirectory())
            facts.customFolder = folder;
    }

    facts.sampleFrames = previewSampler != nullptr ? previewSampler->getLengthInSamples() : 0;
    facts.startPoint = selected.startPoint.get();
    facts.endPoint = selected.endPoint.get();
    facts.stretchEnabled = stretcher.stretchEnabled.get();
    facts.itemTempo = item.getTempo();
    facts.hostTempo = model.getHostState()->tempo.get();
    facts.stretchPreset = stretcher.stretchPreset.get();
    facts.useTargetKey = sampler.useTargetKey.get();
    facts.itemKey = item.getKey();
    facts.targetKey = sampler.targetKey.get();
    facts.transpose = sampler.transposeAmount.get();
    facts.gain = parameterValue (gainId, 1.0f);
    facts.lowPassSteep = filters.lowPassSlope.get();
    facts.lowPassCutoffText = parameterText (lowPassCutoffId);
    facts.lowPassResonance = filters.lowPassRes.get();
    facts.highPassSteep = filters.highPassSlope.get();
    facts.highPassCutoffText = parameterText (highPassCutoffId);
    facts.highPassResonance = filters.highPassRes.get();
    facts.itemLengthMs = item.getLength();
    facts.fadeIn = parameterValue (fadeInId, 0.0f);
    facts.fadeOut = parameterValue (fadeOutId, 0.0f);
    facts.playbackMode = (int) selected.playbackMode.get();
    return facts;
}

juce::String DragAndDropExecutor::buildRenderedFileName (const AudioLibraryItem& item,
                                                         const RenderSettings& rs) const
{
    return RenderTarget::buildPath (gatherFacts (item), rs);
}

//==============================================================================
void DragAndDropExecutor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (! attached)
        return;

    // The host state changes many times a second while the host plays (beat
    // phase, launch progress); of all that only the tempo reaches a render.
    if (source == model.getHostState())
    {
        const auto tempo = model.getHostState()->tempo.get();

        // An exact comparison is enough, since it only asks whether the stored number is still the
        // same.
        if (tempo == lastHostTempo)
            return;

        lastHostTempo = tempo;
    }

    settingsChanged();
}

// Can be called on the audio thread, where building names and touching files would be out of
// place; there it only sets an atomic flag that pollParameters picks up.
void DragAndDropExecutor::parameterChanged (const juce::String&, float)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        settingsChanged();
    else
        parametersDirty = true;
}

void DragAndDropExecutor::pollParameters()
{
    // The flag is cleared before the settings are read, so a change that arrives meanwhile sets it
    // again and is seen at the next poll. The second condition repeats a check that was put off
    // while the preview was loading.
    if (parametersDirty.exchange (false)
        || (recheckAfterLoad && previewSampler != nullptr && ! previewSampler->isLoading()))
        settingsChanged();
}

// Decides between three outcomes: wait for the preview, use the library file as it is, or schedule
// a render. Calling it with nothing changed is cheap in effect, as an equal target and equal
// settings leave a running or finished render alone.
void DragAndDropExecutor::settingsChanged()
{
    if (! attached)
        return;

    const auto item = model.getSelectedItem();

    // The channel count and length come from the sample the preview opens:
    // until it holds the selected one, nothing about the drag is known, and
    // it is looked at again once the preview has loaded.
    recheckAfterLoad = previewSampler != nullptr && (previewSampler->isLoading() || ! previewHolds (item));

    if (recheckAfterLoad)
    {
        ready = false;
        return;
    }

    const auto rs = getRenderSettings();

    // With no edit to render, the drag needs no target. The generation isn't raised, so an earlier
    // render may still run to its end and be used if the edits come back.
    if (rs.usesLibraryFile())
    {
        ready = true;
        return;
    }

    if (item == nullptr || item->getDownloadStatus() == DownloadStatus::remote)
        return;

    const auto target = buildRenderedFileName (*item, rs);
    // A whole file already at the target can be dragged at once, before the debounce has run out.
    ready = RenderedWav::isWhole (juce::File (target));

    // Settings the name doesn't carry (the channels) still change the render.
    if (target == targetPath && rs == storedSettings)
        return;

    // Stored together, because makeJob takes both as they are and dragProcessed compares against
    // the settings.
    targetPath = target;
    storedSettings = rs;
    // A new generation abandons the running render at its next slice and
    // makes the last one's work file no longer count as finished.
    ++generation;
    // With no expected length getRenderProgress gives -1 until beginWriting knows the new one.
    renderedFrames = 0;
    framesExpected = 0;
    // Restarts the countdown if it is running, so a burst of changes, such as a turned knob, ends
    // in one render.
    startTimer (debounce.interval);
}

// Makes the repeating JUCE timer a one-shot: it runs on only if started again below.
void DragAndDropExecutor::timerCallback()
{
    stopTimer();

    // While an earlier render is still registered the wait grows from 150 to 250, then 416 and
    // then 450 ms, where it stays. The integer division drops the fractions.
    if (debounce.shouldStart (isRendering()))
        startRender();
    else
        startTimer (debounce.interval);
}

// Needs a preview sampler: settingsChanged tests the pointer before calling. A missing or remote
// item counts as held, since there is no local file to wait for and the recheck would otherwise go
// on forever.
bool DragAndDropExecutor::previewHolds (const std::shared_ptr<AudioLibraryItem>& item) const
{
    if (item == nullptr || item->getDownloadStatus() == DownloadStatus::remote)
        return true;

    return previewSampler->hasSampleFile() && previewSampler->getSampleFile().getFile() == item->getFile();
}

// Counts registered clients, so it is true from startRender until a slice returns -1, including
// the time spent loading.
bool DragAndDropExecutor::isRendering() const { return renderThread.getNumClients() > 0; }

//==============================================================================
std::unique_ptr<DragAndDropExecutor::Job> DragAndDropExecutor::makeJob (const AudioLibraryItem& item)
{
    // Runs on the message thread and copies what the render needs out of the states, so the render
    // thread doesn't read them. An empty result means there is nothing to render from now.
    if (previewSampler == nullptr || ! previewSampler->hasSampleFile())
        return {};

    auto record = std::make_unique<SampleFile> (previewSampler->getSampleFile());

    // The preview still holds another sample: nothing to render from yet.
    if (record->getFile() != item.getFile())
        return {};

    const auto& selected = *model.getSelectedSampleState();
    const auto& sampler = *model.getSamplerState();
    const auto& filters = *model.getAudioFiltersState();

    auto next = std::make_unique<Job>();
    // Taken from settingsChanged rather than worked out again, so the settings belong to the same
    // decision as targetPath.
    next->settings = storedSettings;
    next->target = juce::File (targetPath);
    next->workFile = getWorkFile (targetPath);
    // The preview's rate with a floor: 48000 stays 48000, while 22050, or 0 from an unprepared
    // sampler, becomes 44100.
    next->rate = std::max (minimumRenderRate, previewSampler->getOutputSampleRate());
    // Mono stays mono and anything wider becomes stereo, which is also the width of the render
    // buffer.
    next->channels = juce::jlimit (1, 2, previewSampler->getNumChannels());

    next->startPoint = selected.startPoint.get();
    next->endPoint = selected.endPoint.get();
    next->endMarker = selected.endMarkerEnabled.get();
    next->playbackMode = (int) selected.playbackMode.get();

    record->setStartPoint (next->startPoint);
    record->setEndPoint (next->endPoint);
    record->setEndMarkerEnabled (next->endMarker);

    if (! storedSettings.pitched)
        record->setKey (SampleFile::noKey);

    // Unstretched, the sample's own tempo is its target, so the host's tempo has no part in the
    // render.
    next->targetTempo = storedSettings.stretched ? model.getHostState()->tempo.get() : record->getTempo();
    next->stretchOptions = StretchOptions::fromState (*model.getTimestretcherState());
    next->targetKey = sampler.useTargetKey.get() ? sampler.targetKey.get() : 0;
    next->transpose = sampler.transposeAmount.get();
    next->normalise = sampler.useNormalise.get();
    next->normaliseLevel = sampler.normaliseLevel.get();
    next->lowQ = filters.lowPassRes.get();
    next->lowSteep = filters.lowPassSlope.get();
    next->highQ = filters.highPassRes.get();
    next->highSteep = filters.highPassSlope.get();
    next->gain = parameterValue (gainId, 1.0f);
    next->highPass = parameterValue (highPassCutoffId, 0.0f);
    next->lowPass = parameterValue (lowPassCutoffId, defaultLowPass);
    next->fadeIn = parameterValue (fadeInId, 0.0f);
    next->fadeOut = parameterValue (fadeOutId, 0.0f);
    next->record = std::move (record);
    // The generation is raised on the message thread, which is busy here, so the number matches
    // the values copied above.
    next->generation = generation.load();
    return next;
}

void DragAndDropExecutor::startRender()
{
    const auto item = model.getSelectedItem();
    auto next = item != nullptr && targetPath.isNotEmpty() ? makeJob (*item) : nullptr;

    // Clearing the path makes the comparison in settingsChanged fail, so even an unchanged target
    // is scheduled again.
    if (next == nullptr)
    {
        // Tried again at the next change.
        targetPath = {};
        return;
    }

    // The render thread destroys the job when it is done, so dragProcessed needs its own record of
    // the file, channels and rate to check against. The rate is cut to a whole number just as
    // beginWriting does for its checks.
    workFile = next->workFile;
    workChannels = next->channels;
    workRate = (int) next->rate;
    // Zeroed again because a slice of the abandoned render may have stored its progress after
    // settingsChanged reset it.
    renderedFrames = 0;
    framesExpected = 0;

    // The client may still be registered after its last slice; only a fresh
    // registration is sure to be called.
    renderThread.removeTimeSliceClient (client.get());
    {
        const juce::ScopedLock sl (renderLock);
        closeWriter();
        job = std::move (next);
        phase = Phase::setUp;
    }
    renderThread.addTimeSliceClient (client.get());

    // Started at the first render and then left running; between renders it has no client to call.
    if (! renderThread.isThreadRunning())
        renderThread.startThread();
}

//==============================================================================
juce::int64 DragAndDropExecutor::expectedFrames (const LengthFacts& facts)
{
    // Also catches an end marker at or before the start, which gives a region of zero or fewer
    // frames. The caller treats 0 as nothing to render.
    if (facts.regionFrames <= 0 || facts.sourceRate <= 0.0 || facts.outputRate <= 0.0)
        return 0;

    double ratio = 1.0;

    // Source over target tempo, so a slower target gives a longer file: 120 to 100 BPM is a ratio
    // of 1.2 before any folding.
    if (facts.stretched)
    {
        // As the sampler folds it.
        ratio = facts.targetTempo > 0.0 ? facts.sourceTempo / facts.targetTempo : 1.0;

        // Needed before the loops: an infinite ratio stays infinite when halved and zero stays
        // zero when doubled, so neither loop would end.
        if (! std::isfinite (ratio) || ratio <= 0.0)
            ratio = 1.0;

        // Steps of two put the ratio within the stretcher's range while keeping half- or
        // double-time alignment with the beat.
        while (ratio > TimeStretchSampler::maxTimeRatio)
            ratio /= 2.0;

        while (ratio < TimeStretchSampler::minTimeRatio)
            ratio *= 2.0;
    }
    else
    {
        // Without the stretcher the pitch ratio changes the duration.
        ratio = 1.0 / std::pow (2.0, facts.pitchSemitones / 12.0);
    }

    // One second at 44100 (44100 frames) rendered at 48000 and pitched up 12 semitones has a ratio
    // of 0.5 and gives 24000 frames, or 48000 in ping-pong. The cast to double keeps the product
    // from overflowing an integer.
    auto frames = (double) facts.regionFrames * facts.outputRate / facts.sourceRate * ratio;

    if (facts.pingPong)
        frames *= 2.0;

    return (juce::int64) frames;
}

// One step of the render, called repeatedly by the thread. It returns 1 to be called again after a
// millisecond and -1 when the job is over, whether finished, failed or abandoned. The lock is held
// for one step at a time.
int DragAndDropExecutor::renderSlice()
{
    const juce::ScopedLock sl (renderLock);

    if (job == nullptr)
        return -1;

    // Checked once a slice, so a change of settings waits for at most the step in progress.
    if (! renderAllowed.load() || job->generation != generation.load())
    {
        // Abandoned: the partial work file stays and is never taken as finished.
        closeWriter();
        job.reset();
        return -1;
    }

    switch (phase)
    {
        case Phase::setUp:
            setUpSampler (*job);
            phase = Phase::loading;
            return 1;

        case Phase::loading:
            // Polls instead of blocking, so a render can be abandoned while its sample is still
            // loading.
            if (renderSampler.isLoading())
                return 1;

            return beginWriting (*job);

        case Phase::rendering:
            return renderBlock (*job);
    }

    return -1;
}

// The enabled switches come from the job's RenderSettings, the same ones the target was named
// with, so a gain within a step of unity counts as off here as it does there.
void DragAndDropExecutor::setUpSampler (const Job& j)
{
    // Builds the stretcher on first use or a new rate; the filters start from rest.
    renderSampler.prepare (sliceFrames, j.rate);

    renderSampler.setGain (j.gain);
    renderSampler.setCutoffs (j.highPass, j.lowPass);
    renderSampler.setFades (j.fadeIn, j.fadeOut);
    renderSampler.setFilterShape (j.lowQ, j.lowSteep, j.highQ, j.highSteep);
    renderSampler.setNormalise (j.normalise, j.normaliseLevel);
    renderSampler.setTargetKey (j.targetKey);
    renderSampler.setTranspose (j.transpose);
    renderSampler.applyStretchOptions (j.stretchOptions);
    renderSampler.setPlaybackMode (j.playbackMode);
    renderSampler.setStretchEnabled (j.settings.stretched);
    renderSampler.setTempo (j.targetTempo);
    renderSampler.setPitchEnabled (j.settings.pitched);
    renderSampler.setGainEnabled (j.settings.gain);
    renderSampler.setFiltersEnabled (j.settings.filtered);
    renderSampler.setFadesEnabled (j.settings.faded);
    // Comes last, with all settings in place; the loading phase then waits for this request.
    renderSampler.setSampleFile (*j.record);
}

// Checks the loaded sample, works out the exact length, and either finds that length already on
// disk or opens the work file and starts the voice. Each path returning -1 has destroyed the job,
// so j must not be used after it.
int DragAndDropExecutor::beginWriting (Job& j)
{
    // Loading can end in failure too, so the end of isLoading isn't enough.
    if (! renderSampler.isRequestedSampleReady())
    {
        failRender ("Couldn't read " + j.record->getFile().getFullPathName());
        return -1;
    }

    const auto length = renderSampler.getLengthInSamples();
    const auto end = j.endMarker ? j.endPoint : 1.0;

    LengthFacts facts;
    // Markers are fractions of the length: 0.25 to 0.75 of 100000 frames is 50000. Untrimmed, the
    // whole count is used without rounding.
    facts.regionFrames = j.settings.trimmed ? (juce::int64) ((end - j.startPoint) * (double) length) : length;
    facts.sourceRate = renderSampler.getSourceSampleRate();
    facts.outputRate = j.rate;
    facts.stretched = j.settings.stretched;
    // A sample without a tempo falls back to the sampler's default, so the stretch ratio doesn't
    // become zero.
    facts.sourceTempo = j.record->getTempo() > 0.0 ? j.record->getTempo() : TimeStretchSampler::defaultSampleTempo;
    facts.targetTempo = j.targetTempo;
    // This changes the length only when unstretched, because expectedFrames ignores it otherwise.
    facts.pitchSemitones =
        j.settings.pitched
            ? BufferedSampleReader::keyDistance (j.record->getKeyPitchClass(), j.targetKey) + j.transpose
            : 0.0;
    facts.pingPong = j.playbackMode == pingPongForwardReverse || j.playbackMode == pingPongReverseForward;

    const auto expected = expectedFrames (facts);

    if (expected <= 0)
    {
        failRender ("Nothing to render of " + j.record->getFile().getFullPathName());
        return -1;
    }

    framesExpected = expected;

    // A target or work file is taken only when its own header and length
    // show every frame of this render.
    if (RenderedWav::isComplete (j.target, expected, j.channels, (int) j.rate))
    {
        // Kept apart from finishedGeneration, which promises a work file to move; here
        // dragProcessed finds the target itself.
        targetReadyGeneration = j.generation;
        renderedFrames = expected;
        job.reset();
        return -1;
    }

    // A work file left by an earlier render of the same target is taken over, which saves
    // rendering it again.
    if (RenderedWav::isComplete (j.workFile, expected, j.channels, (int) j.rate))
    {
        renderedFrames = expected;
        finishedGeneration = j.generation;
        job.reset();
        return -1;
    }

    // Removes the remains of an abandoned render, so the new one starts from an absent file.
    j.workFile.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (PrivateTempFolder::createNewFile (j.workFile));

    if (stream == nullptr)
    {
        failRender ("Couldn't open " + j.workFile.getFullPathName());
        return -1;
    }

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), j.rate, (unsigned int) j.channels, RenderedWav::renderedBits,
                                       {}, 0));

    if (writer == nullptr)
    {
        failRender ("Couldn't create a WAV writer for " + j.workFile.getFullPathName());
        return -1;
    }

    // The writer owns the stream only once it has been created. Until here the unique_ptr keeps
    // it, so a failure frees it; without the release it would be deleted twice.
    stream.release();

    const auto start = j.startPoint;
    renderSampler.setPlayStart (start);
    renderSampler.setLoopStart (j.endMarker ? start : 0.0);
    renderSampler.setEndPosition (end);
    // Triggered after the positions are set, so the voice starts from the marker and not from
    // those of the previous render.
    renderSampler.trigger();
    renderedFrames = 0;
    phase = Phase::rendering;
    return 1;
}

int DragAndDropExecutor::renderBlock (Job& j)
{
    const auto expected = framesExpected.load();
    const auto done = renderedFrames.load();
    // 20000 expected frames go out as 8192, 8192 and 3616. The minimum is taken in 64 bits, so the
    // cast can't overflow on a long render.
    const auto n = (int) std::min ((juce::int64) sliceFrames, expected - done);

    if (n > 0)
    {
        // Keeps the previous block's samples out of any part the voice leaves unfilled.
        buffer.clear();
        renderSampler.render (buffer, noMidi, n);

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
        {
            failRender ("Couldn't write " + j.workFile.getFullPathName());
            return -1;
        }
    }

    renderedFrames = done + std::max (0, n);

    if (renderedFrames.load() < expected)
        return 1;

    // Closed before the check, because the WAV header gets its final length when the writer is
    // flushed and closed.
    closeWriter();

    // The generation is recorded only for a file that proves complete; otherwise isFinished stays
    // false and the drag isn't offered this file.
    if (RenderedWav::isComplete (j.workFile, expected, j.channels, (int) j.rate))
        finishedGeneration = j.generation;
    else
        log.log ("DragAndDropExecutor:: The rendered file is incomplete: " + j.workFile.getFullPathName());

    job.reset();
    return -1;
}

// Does nothing without an open writer, so paths that may not have reached writing can call it too.
// Destroying the writer also closes its stream.
void DragAndDropExecutor::closeWriter()
{
    if (writer != nullptr)
    {
        writer->flush();
        writer.reset();
        renderSampler.stopVoice();
    }
}

// Ends the job from inside a slice. It destroys the job that callers hold by reference, so they
// must return straight away; zero expected frames takes the progress display back to -1.
void DragAndDropExecutor::failRender (const juce::String& message)
{
    log.log ("DragAndDropExecutor:: " + message);
    closeWriter();
    framesExpected = 0;
    job.reset();
}

//==============================================================================
bool DragAndDropExecutor::isFinished() const noexcept { return finishedGeneration.load() == generation.load(); }

bool DragAndDropExecutor::isReadyToDrag() const
{
    // Three ways to be ready: a file usable as it stands, a finished work file waiting to be
    // moved, or a target the render thread found complete. The last two lapse as soon as the
    // generation rises.
    return ready || isFinished() || targetReadyGeneration.load() == generation.load();
}

// 8192 of 32768 frames gives 0.25. The two counts are read separately while the render thread may
// be writing them, and the test below keeps the result under 1.
double DragAndDropExecutor::getRenderProgress() const
{
    const auto expected = framesExpected.load();
    const auto done = renderedFrames.load();

    if (ready || expected <= 0 || done >= expected)
        return -1.0;

    return (double) done / (double) expected;
}

void DragAndDropExecutor::reportProblem (const juce::String& message)
{
    log.log ("DragAndDropExecutor:: " + message);

    if (onDragProblem != nullptr)
        onDragProblem (message);
}

juce::StringArray DragAndDropExecutor::dragRawFiles (const juce::StringArray& files)
{
    juce::StringArray existing;

    // A missing file is reported and left out; the others are still dragged.
    for (const auto& path : files)
    {
        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
            existing.add (path);
        else
            reportProblem (TRANS ("Couldn't find ") + path);
    }

    if (! existing.isEmpty())
        drag.dragFiles (existing);

    return existing;
}

// Tries the library file, then a whole file at the target, then the finished work file. An
// unfinished render gives an empty result without a message, while a damaged or unmovable file is
// reported.
juce::StringArray DragAndDropExecutor::dragProcessed (const RenderSettings& rs, const juce::StringArray& files)
{
    if (rs.usesLibraryFile())
        return dragRawFiles (files);

    const auto item = model.getSelectedItem();

    if (item == nullptr)
        return {};

    const auto target = buildRenderedFileName (*item, rs);
    const juce::File targetFile (target);

    if (RenderedWav::isWhole (targetFile))
    {
        drag.dragFiles ({ target });
        return { target };
    }

    const auto work = getWorkFile (target);

    // The work file must belong to the latest generation, these settings and this path. A changed
    // gain, for example, gives another name or other settings, so the old render isn't dragged
    // under the new ones.
    if (! isFinished() || rs != storedSettings || work != workFile)
        return {};

    // Looked at again because the file has been lying on disk since the render thread checked it.
    if (! RenderedWav::isComplete (work, framesExpected.load(), workChannels, workRate))
    {
        // Generations start at 0 and count up, so -1 matches none and isFinished turns false.
        finishedGeneration = -1;
        reportProblem (TRANS ("The rendered file is incomplete, please try again: ") + work.getFullPathName());
        return {};
    }

    // The target is checked after the move, since a move to another volume is a copy that can go
    // wrong on its own.
    if (! work.moveFileTo (targetFile) || ! RenderedWav::isWhole (targetFile))
    {
        reportProblem (TRANS ("Couldn't save the rendered file as ") + target);
        return {};
    }

    // The work file is gone from its place, so the finished state is withdrawn and ready stands
    // for the target instead.
    finishedGeneration = -1;
    ready = true;
    drag.dragFiles ({ target });
    return { target };
}

} // namespace vexa
