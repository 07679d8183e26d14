#pragma once

#include "state/AnalysisResultListener.h"
#include "state/AudioLibraryItem.h"
#include "state/DownloadStatus.h"
#include "state/FavouritesModel.h"
#include "state/ModelServices.h"
#include "state/PlaybackMode.h"
#include "state/StateWithTagList.h"

#include <memory>

namespace vexa
{

// The sample selected in the sample table with the edits and facts the
// selected-sample view shows (the SELECTED_SAMPLE node). Saved with the host
// project, so a reopened project shows the same sample before any search.
// Follows the favourites model and analysis results of the selected file.
// Message thread only.
class SelectedSampleState : public StateWithTagList,
                            public juce::ChangeListener,
                            public AnalysisResultListener
{
public:
    struct Ids : StateWithTagList::Ids
    {
        static inline const juce::Identifier SELECTED_SAMPLE { "SELECTED_SAMPLE" };
        static inline const juce::Identifier samplePath { "samplePath" };
        static inline const juce::Identifier sampleId { "sampleId" };
        static inline const juce::Identifier sampleSource { "sampleSource" };
        static inline const juce::Identifier favourite { "favourite" };
        static inline const juce::Identifier loop { "loop" };
        static inline const juce::Identifier sampleLength { "sampleLength" };
        static inline const juce::Identifier startPoint { "startPoint" };
        static inline const juce::Identifier endPoint { "endPoint" };
        static inline const juce::Identifier endMarkerEnabled { "endMarkerEnabled" };
        static inline const juce::Identifier loopStart { "loopStart" };
        static inline const juce::Identifier loopEnd { "loopEnd" };
        static inline const juce::Identifier isStateOnly { "isStateOnly" };
        static inline const juce::Identifier playbackMode { "playbackMode" };
        static inline const juce::Identifier sampleBPM { "sampleBPM" };
        static inline const juce::Identifier sampleKey { "sampleKey" };
        static inline const juce::Identifier sampleFileSize { "sampleFileSize" };
        static inline const juce::Identifier samplePeakLevel { "samplePeakLevel" };
        static inline const juce::Identifier snapSetting { "snapSetting" };
        static inline const juce::Identifier sampleStatus { "sampleStatus" };
        static inline const juce::Identifier previewPath { "previewPath" };
    };

    // Snap of the markers; the labels are what the views show.
    enum SnapSettings
    {
        snapOff = 0,
        snapZero = 1,
        snapWhole = 2,
        snapHalf = 3,
        snapQuarter = 4,
        snapEighth = 5,
        snapSixteenth = 6,
        snapWholeTriplet = 7,
        snapHalfTriplet = 8,
        snapQuarterTriplet = 9,
        snapEighthTriplet = 10,
        snapSixteenthTriplet = 11,
        snapWholeDotted = 12,
        snapHalfDotted = 13,
        snapQuarterDotted = 14,
        snapEighthDotted = 15,
        snapSixteenthDotted = 16
    };

    static constexpr int noSample = -1;

    SelectedSampleState (juce::ValueTree node, juce::UndoManager* undoManagerToUse, const ModelServices& services);
    ~SelectedSampleState() override;

    juce::CachedValue<juce::String> samplePath;
    juce::CachedValue<int> sampleId;
    juce::CachedValue<int> sampleSource;
    juce::CachedValue<bool> favourite;
    juce::CachedValue<bool> loop;
    juce::CachedValue<int> sampleLength;
    juce::CachedValue<float> startPoint;
    juce::CachedValue<float> endPoint;
    juce::CachedValue<bool> endMarkerEnabled;
    juce::CachedValue<float> loopStart;
    juce::CachedValue<float> loopEnd;
    juce::CachedValue<bool> isStateOnly;
    juce::CachedValue<PlaybackMode> playbackMode;
    juce::CachedValue<double> sampleBPM;
    juce::CachedValue<int> sampleKey;
    juce::CachedValue<juce::int64> sampleFileSize;
    juce::CachedValue<double> samplePeakLevel;
    juce::CachedValue<SnapSettings> snapSetting;
    juce::CachedValue<DownloadStatus::Statuses> sampleStatus;
    juce::CachedValue<juce::String> previewPath;

    // While a marker flag is dragged over the waveform: which one and whether
    // Alt bypasses the snap. Run-time only, never stored.
    bool markerDragActive = false;
    bool markerDragIsStart = false;
    bool markerDragAltHeld = false;

    // Fills the node from a library item; the file size, loop region,
    // playback mode, snap and isStateOnly stay as they are.
    void setFromItem (const std::shared_ptr<AudioLibraryItem>& item);

    // Writes the node's sample into an item (the restored selection).
    void copyToItem (AudioLibraryItem* item) const;

    // Empties the selection; isStateOnly stays.
    void reset();

    // Re-reads every value and the tag ids from the node and announces them.
    void refresh();

    // Grid divisions per whole note for the current snap setting.
    double getSnapBeatMultiplier() const;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void analysisResultReceived (const AnalysisResult& result) override;

private:
    FavouritesModel& favouritesModel;
};

} // namespace vexa

namespace juce
{
template <>
struct VariantConverter<vexa::SelectedSampleState::SnapSettings>
    : vexa::EnumVariantConverter<vexa::SelectedSampleState::SnapSettings> {};
template <>
struct VariantConverter<vexa::DownloadStatus::Statuses> : vexa::EnumVariantConverter<vexa::DownloadStatus::Statuses> {};
} // namespace juce
