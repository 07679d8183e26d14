/*
 * Keeps one selected sample as properties of a ValueTree node, reached through cached values that
 * the constructor binds. Data comes in from a library item through setFromItem, from an analysis
 * result whose id matches, and from the favourites model when the selected id changes there;
 * copyToItem carries it back out to an item. sampleId ties these together, since both callbacks
 * compare against it before they write. reset and refresh work on the whole set at once and end
 * with a change message.
 */
#include "state/SelectedSampleState.h"

namespace vexa
{

// referTo supplies each default without writing it to the node, so an absent property reads as its
// default, such as 1.0 for endPoint. Later assignments write the node through the undo manager
// passed here.
SelectedSampleState::SelectedSampleState (juce::ValueTree node, juce::UndoManager* undoManagerToUse, const ModelServices& services)
    : StateWithTagList (std::move (node), undoManagerToUse, services.tags),
      favouritesModel (services.favourites)
{
    samplePath.referTo (state, Ids::samplePath, undoManager, {});
    sampleId.referTo (state, Ids::sampleId, undoManager, noSample);
    sampleSource.referTo (state, Ids::sampleSource, undoManager, noSample);
    favourite.referTo (state, Ids::favourite, undoManager, false);
    loop.referTo (state, Ids::loop, undoManager, false);
    sampleLength.referTo (state, Ids::sampleLength, undoManager, 0);
    startPoint.referTo (state, Ids::startPoint, undoManager, 0.0f);
    endPoint.referTo (state, Ids::endPoint, undoManager, 1.0f);
    endMarkerEnabled.referTo (state, Ids::endMarkerEnabled, undoManager, true);
    loopStart.referTo (state, Ids::loopStart, undoManager, 0.0f);
    loopEnd.referTo (state, Ids::loopEnd, undoManager, 1.0f);
    isStateOnly.referTo (state, Ids::isStateOnly, undoManager, true);
    playbackMode.referTo (state, Ids::playbackMode, undoManager, forwardPlayback);
    sampleBPM.referTo (state, Ids::sampleBPM, undoManager, 0.0);
    sampleKey.referTo (state, Ids::sampleKey, undoManager, 0);
    sampleFileSize.referTo (state, Ids::sampleFileSize, undoManager, 0);
    samplePeakLevel.referTo (state, Ids::samplePeakLevel, undoManager, 1.0);
    snapSetting.referTo (state, Ids::snapSetting, undoManager, snapOff);
    sampleStatus.referTo (state, Ids::sampleStatus, undoManager, DownloadStatus::notSet);
    previewPath.referTo (state, Ids::previewPath, undoManager, {});

    favouritesModel.addChangeListener (this);
}

SelectedSampleState::~SelectedSampleState()
{
    // The model is held by reference, so it has to outlive this object.
    favouritesModel.removeChangeListener (this);
}

void SelectedSampleState::setFromItem (const std::shared_ptr<AudioLibraryItem>& item)
{
    // A null item leaves the previous selection as it was; emptying it is left to reset.
    if (item == nullptr)
        return;

    samplePath = item->getFile().getFullPathName();
    sampleId = item->getListId();
    sampleSource = item->getSourceId();
    // Asked of the model rather than the item, as changeListenerCallback does, so both take the
    // flag from one source.
    favourite = favouritesModel.contains (item->getListId());
    sampleLength = item->getLength();
    startPoint = (float) item->getStartPoint();
    endPoint = (float) item->getEndPoint();
    endMarkerEnabled = item->isEndMarkerEnabled();
    sampleBPM = item->getTempo();
    sampleKey = item->getKey();
    samplePeakLevel = item->getPeakLevel();
    loop = item->isLoop();
    sampleStatus = item->getDownloadStatus();
    previewPath = item->getPreviewFile().getFullPathName();
    setTags (item->getTags());
}

void SelectedSampleState::copyToItem (AudioLibraryItem* item) const
{
    if (item == nullptr)
        return;

    const auto path = samplePath.get();
    // juce::File expects an absolute path, so an empty or relative text becomes an empty File.
    item->setFile (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    item->setLength (sampleLength.get());
    item->setLoop (loop.get());
    // The node may hold any number, but the item gets fractions from 0 to 1: a stored 1.2 goes out
    // as 1.0 and -0.1 as 0.0.
    item->setStartPoint (juce::jlimit (0.0, 1.0, (double) startPoint.get()));
    item->setEndPoint (juce::jlimit (0.0, 1.0, (double) endPoint.get()));
    item->setSampleId (sampleId.get());
    item->setSourceId (sampleSource.get());
    item->setTempo (sampleBPM.get());
    item->setKey (sampleKey.get());
    item->setFileSize (sampleFileSize.get());
    item->setPeakLevel (samplePeakLevel.get());
}

void SelectedSampleState::reset()
{
    resetToDefaults (tagList, samplePath, sampleId, sampleSource, favourite, loop, sampleLength, startPoint, endPoint,
                     endMarkerEnabled, loopStart, loopEnd, playbackMode, sampleBPM, sampleKey, sampleFileSize,
                     samplePeakLevel, snapSetting, sampleStatus, previewPath);
    clearTags();
    sendChangeMessage();
}

void SelectedSampleState::refresh()
{
    reread (tagList, samplePath, sampleId, sampleSource, favourite, loop, sampleLength, startPoint, endPoint,
            endMarkerEnabled, loopStart, loopEnd, isStateOnly, playbackMode, sampleBPM, sampleKey, sampleFileSize,
            samplePeakLevel, snapSetting, sampleStatus, previewPath);
    // The ids are rebuilt after tagList is reread, and the message goes last, once values and ids
    // are both renewed.
    rebuildTagIds();
    sendChangeMessage();
}

double SelectedSampleState::getSnapBeatMultiplier() const
{
    // A triplet grid has 3/2 and a dotted grid 2/3 of the straight divisions: a quarter is 4, its
    // triplet 6 and its dotted form 8/3. With a whole note of 2 seconds, snapEighthTriplet gives
    // steps of 2 / 12, about 0.167 seconds. Off, zero and whole all give 1.0, so a caller that
    // must tell them apart has to look at snapSetting.
    switch (snapSetting.get())
    {
        case snapHalf: return 2.0;
        case snapQuarter: return 4.0;
        case snapEighth: return 8.0;
        case snapSixteenth: return 16.0;
        case snapWholeTriplet: return 1.5;
        case snapHalfTriplet: return 3.0;
        case snapQuarterTriplet: return 6.0;
        case snapEighthTriplet: return 12.0;
        case snapSixteenthTriplet: return 24.0;
        case snapWholeDotted: return 2.0 / 3.0;
        case snapHalfDotted: return 4.0 / 3.0;
        case snapQuarterDotted: return 8.0 / 3.0;
        case snapEighthDotted: return 16.0 / 3.0;
        case snapSixteenthDotted: return 32.0 / 3.0;
        case snapOff:
        case snapZero:
        case snapWhole:
        default: return 1.0;
    }
}

void SelectedSampleState::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &favouritesModel)
        return;

    const auto id = sampleId.get();

    // The flag is read from the model, not toggled, so a repeated message for the same id gives
    // the same result.
    if (favouritesModel.getLastChangedId() == id)
        favourite = favouritesModel.contains (id);
}

void SelectedSampleState::analysisResultReceived (const AnalysisResult& result)
{
    // Results for another file are dropped. The second test matters when nothing is selected:
    // sampleId is then -1, and a result carrying -1 would otherwise match.
    if (result.fileId != sampleId.get() || result.fileId == noSample)
        return;

    sampleLength = (int) result.length;
    sampleBPM = result.tempo;
    sampleKey = result.key;
    samplePeakLevel = result.peakLevel;
    sampleFileSize = result.fileSize;
    loop = result.loop;
    sendChangeMessage();
}

} // namespace vexa
