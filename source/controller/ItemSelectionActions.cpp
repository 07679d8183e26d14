/*
 * Takes a library item from selection to playback. selectItem makes it the model's selection and,
 * for a user's choice, writes its stored edits to the host parameters. An item on disk then goes
 * to libraryItemSelected, which loads it and updates its source's KeepMissing bit; other items go
 * to loadPreviewOrWait. An item without a preview file is listened to until a change message lets
 * changeListenerCallback play it. A failed load leaves by ItemSelectionException, when the model's
 * selection has already changed.
 */
#include "controller/ItemSelectionActions.h"

#include "controller/ItemSelectionException.h"
#include "database/LocalDataService.h"
#include "engine/HostParameters.h"
#include "engine/TonalithPluginProcessor.h"
#include "indexing/Analyser.h"
#include "platform/MainLog.h"
#include "state/AudioFiltersState.h"
#include "state/AudioLibraryItem.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/SourceStatus.h"
#include "state/VexaModel.h"

namespace vexa
{

namespace
{
    bool namesAFile (const juce::File& file)
    {
        return file != juce::File() && file.existsAsFile();
    }

    // Takes the value in the parameter's own units, while setValueNotifyingHost expects 0 to 1.
    // Snapping comes first so that an out-of-range edit stays legal: with a range of 0 to 10, a
    // stored 12 becomes 10 and is sent as 1.0. An ID without a matching ranged parameter is
    // ignored.
    void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, double value)
    {
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (state.getParameter (id)))
        {
            const auto& range = parameter->getNormalisableRange();
            const auto legal = range.snapToLegalValue ((float) value);
            parameter->setValueNotifyingHost (range.convertTo0to1 (legal));
        }
    }
}

ItemSelectionActions::ItemSelectionActions (VexaModel& modelToUse, LocalDataService& dataServiceToUse,
                                            LibraryState& libraryToUse, MainLog& logToUse)
    : model (modelToUse), dataService (dataServiceToUse), library (libraryToUse), log (logToUse)
{
}

ItemSelectionActions::~ItemSelectionActions()
{
    // A ChangeBroadcaster keeps plain pointers to its listeners, and the item is shared and may
    // live longer than this object.
    stopListening();
}

void ItemSelectionActions::stopListening()
{
    if (listenedItem != nullptr)
        listenedItem->removeChangeListener (this);

    listenedItem.reset();
}

//==============================================================================
void ItemSelectionActions::selectItem (const std::shared_ptr<AudioLibraryItem>& item, bool byUser)
{
    // An earlier wait for a preview ends with any new selection.
    stopListening();

    if (item == nullptr)
    {
        log.log ("AppActions:: Trying to select null library item");
        return;
    }

    // Stored properties are fetched only if the item lacks them, and before the steps below that
    // read its edits.
    if (! item->arePropertiesApplied())
        item->applyProperties (dataService.favourites().getFileInfo (item->getListId()));

    auto* selected = model.getSelectedSampleState();
    // Read before model.selectItem, so that a restored selection can put back the tempo from
    // before the change.
    const auto previousBpm = selected != nullptr ? selected->sampleBPM.get() : 0.0;

    model.selectItem (item);

    // The broken mark alone does not stop the selection. If the file exists, the load is tried
    // again; if not, this throws before a selection time is stored.
    if (item->isBroken() && ! namesAFile (item->getFile()))
    {
        log.log ("AppActions::libraryItemSelected broken sample. " + item->getFile().getFullPathName());
        throw ItemSelectionException (item);
    }

    dataService.favourites().setFileSelectedTime (item->getListId());

    if (byUser)
    {
        if (selected != nullptr)
            selected->sampleBPM = item->getTempo();

        applyItemParameters (*item);

        if (auto* layout = model.getLayoutState())
            layout->setWaveformViewRange (0.0, 1.0);

        // A key of 0 means that none is set, so there is nothing to transpose from. The toast is a
        // notice only; loading goes on.
        auto* sampler = model.getSamplerState();

        if (sampler != nullptr && sampler->useTargetKey.get() && item->getKey() == 0 && showNoKeyToast != nullptr)
            showNoKeyToast (juce::translate (noKeyToastText));
    }
    else if (selected != nullptr)
    {
        // A restored selection keeps the tempo that was shown.
        selected->sampleBPM = previousBpm;
    }

    if (DownloadStatus::isOnDisk (item->getDownloadStatus()))
        libraryItemSelected (item, byUser);
    else
        loadPreviewOrWait (item, byUser);
}

void ItemSelectionActions::libraryItemSelected (const std::shared_ptr<AudioLibraryItem>& item, bool byUser)
{
    // Read before playSampleFromFile runs, so the analysis test further down uses the state the
    // item had when it was picked.
    const auto reselectedBroken = byUser && item->isBroken();

    if (reselectedBroken)
        log.log ("AppActions::libraryItemSelected broken file still exists and was selected by user");

    // Having no processor counts as a failed load. The source checks below run only once the
    // sample has loaded.
    if (processor == nullptr || ! processor->playSampleFromFile (item, byUser))
        throw ItemSelectionException (item);

    const auto sourceId = item->getSourceId();

    // A library the process no longer holds has no root: its sample counts as
    // missing, the same question as a missing file.
    if (library.getSource (sourceId) == nullptr)
    {
        log.log ("AppActions:: Selected item's library is not known. ID is " + juce::String (sourceId));
        item->setFileMissing (true);
        throw ItemSelectionException (item);
    }

    const auto root = library.getSourceRoot (sourceId);

    // An existing root clears the mark on any selection, but a missing root sets it only when the
    // user made the choice.
    if (root != juce::File() && root.exists())
    {
        if (library.isKeepMissing (sourceId))
        {
            log.log ("AppActions:: Selected item is from a keep missing source, but source is no longer missing. "
                     "Updating source status. ID is " + juce::String (sourceId));
            setKeepMissing (sourceId, false);
        }
    }
    else if (byUser)
    {
        log.log ("AppActions:: Selected item source folder doesn't exist. Marking source as keep missing. ID is "
                 + juce::String (sourceId));
        setKeepMissing (sourceId, true);
    }

    if (byUser)
    {
        // One unfilled value is enough to queue the file: a hash of 0, an unmeasured peak level or
        // a size of 0. A broken file that has now loaded is analysed again too.
        if (reselectedBroken || item->getHash() == 0 || item->getPeakLevel() == SampleFile::peakLevelNotMeasured
            || item->getFileSize() == 0)
        {
            log.log ("AppActions:: Adding item to analysis queue : " + item->getName());

            if (analyser != nullptr)
            {
                analyser->analyseFile (item->getListId(), sourceId, item->getFile());
                analyser->startAnalysing();
            }
        }
    }
}

void ItemSelectionActions::setKeepMissing (int sourceId, bool missing)
{
    const auto source = library.getSource (sourceId);

    if (source == nullptr)
        return;

    // Only the KeepMissing bit changes; the other status bits pass through. The result goes to
    // both the library in memory and the database, which would otherwise disagree.
    const auto status = missing ? (source->getStatus() | SourceStatus::KeepMissing)
                                : (source->getStatus() & ~SourceStatus::KeepMissing);
    library.setSourceStatus (sourceId, status, true);
    dataService.sources().setSourceStatus (sourceId, status);
}

void ItemSelectionActions::loadPreviewOrWait (const std::shared_ptr<AudioLibraryItem>& item, bool byUser)
{
    if (item->hasPreviewFile())
    {
        if (processor != nullptr)
            processor->playSampleFromFile (item, byUser);

        return;
    }

    // Nothing to play until the preview arrives: the item's change message says when.
    if (processor != nullptr)
        processor->unloadSample();

    // The previous item must be detached by now, as selectItem does at its start, because this
    // overwrites the only pointer stopListening can use.
    listenedItem = item;
    item->addChangeListener (this);
    waitingForPreview = true;
}

void ItemSelectionActions::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto selected = model.getSelectedItem();

    // A change message does not say what changed, so the state decides. Messages from an item that
    // is no longer selected, or that come after the wait has ended, are dropped.
    if (selected == nullptr || source != selected.get() || ! waitingForPreview)
        return;

    // Queued, running and failed downloads all leave the wait in place, so a later message can
    // still start playback.
    if (selected->isPreviewQueued() || selected->hasDownloadFailed() || selected->isDownloading())
        return;

    waitingForPreview = false;

    if (processor != nullptr)
        processor->playSampleFromFile (selected, true);
}

void ItemSelectionActions::applyItemParameters (const AudioLibraryItem& item)
{
    if (processor == nullptr)
        return;

    auto& parameters = processor->getParameterState();
    setParameter (parameters, HostParameters::gain, item.getGain());
    setParameter (parameters, HostParameters::fadeIn, item.getFadeIn());
    setParameter (parameters, HostParameters::fadeOut, item.getFadeOut());
    setParameter (parameters, HostParameters::lowPassCutoff, item.getLowPassCutoff());

    // Cutoffs are host parameters, while resonance and slope live in the filter state. Without
    // that state the cutoffs are still applied.
    auto* filters = model.getAudioFiltersState();

    if (filters != nullptr)
    {
        filters->lowPassRes = (float) item.getLowPassResonance();
        filters->lowPassSlope = item.getLowPassSlope();
    }

    setParameter (parameters, HostParameters::highPassCutoff, item.getHighPassCutoff());

    if (filters != nullptr)
    {
        filters->highPassRes = (float) item.getHighPassResonance();
        filters->highPassSlope = item.getHighPassSlope();
    }

    // A switch needs no range conversion: any non-zero stored value is sent as 1.0.
    if (auto* switchParameter = parameters.getParameter (HostParameters::filtersEnabled))
        switchParameter->setValueNotifyingHost (item.getUseFilters() != 0 ? 1.0f : 0.0f);
}

} // namespace vexa
