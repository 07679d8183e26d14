#pragma once

#include "controller/LongRunningAction.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace vexa
{

class AnalysisDataService;
class AudioLibraryItem;
class FavouritesModel;
class LibrarySync;
class LibraryState;
class LocalDataService;
class SampleSettingsStore;
class MainLog;
class MultipleSelectionModel;
class SampleListModel;
class VexaModel;

// One edit applied to every sample of the multi-selection: tempo, loop flag,
// key, keys read again from the file names, favourites. Each runs as a modal
// job over a copy of the selected ids taken when it starts: the job thread
// holds the library-operation flag and writes the database; the items the
// sample list has cached, the selected sample and the favourites are then
// brought in step on the message thread. Called on the message thread; each
// returns when its job has finished.
class SelectionJobs
{
public:
    // Runs a job to its end; false when the controller went meanwhile (then
    // nothing may be touched any more).
    using RunJob = std::function<bool (const juce::String& title, LongRunningAction::Job job)>;

    struct Services
    {
        VexaModel& model;
        MultipleSelectionModel& selection;
        SampleListModel& list;
        FavouritesModel& favourites;
        LibraryState& library;
        LocalDataService& data;
        MainLog& log;
        // Runs a job to its end (the controller's long-running action).
        RunJob runJob;
        // Where stored lengths are read for a tempo reset (the process's
        // analysis); without it the reset gives 120.
        AnalysisDataService* analysis = nullptr;
        // Asked to stop the start-up refresh when a job finds the library
        // flag held; may be null.
        LibrarySync* sync = nullptr;
    };

    explicit SelectionJobs (Services services);
    ~SelectionJobs();

    void setBpmForSelection (double bpm);
    void halveBpmForSelection();
    void doubleBpmForSelection();
    void resetBpmForSelection();
    void setLoopForSelection (bool loop);
    void setKeyForSelection (int key);
    void rescanKeysForSelection();
    void favouriteSelection();
    void unfavouriteSelection();
    // Adds the selected sample to the multi-selection, or takes it out.
    void toggleSelectedInMultiSelection();

    // The tempo at which a sample of this length lasts four beats, folded
    // into (75, 150]; 120 without a length.
    static double tempoFromLength (double lengthMs);

    static constexpr const char* waitTitle = "Please Wait";
    static constexpr const char* keysTitle = "Resetting keys";
    static constexpr double defaultTempo = 120.0;

private:
    struct Change
    {
        int fileId = 0;
        double tempo = 0.0;
        int key = 0;
    };

    using Write = std::function<void (LongRunningAction&, const std::set<int>& ids, std::vector<Change>& changes)>;
    using Apply = std::function<void (AudioLibraryItem& item, const Change& change)>;

    // Copies the ids, runs write on the job thread with the library flag
    // held, then applies each change to the file's cached item.
    bool runOnSelection (const juce::String& title, const juce::String& status, Write write, Apply apply);
    // Halve or double: the database's own step, then each cached item's tempo times factor.
    void scaleBpmForSelection (const juce::String& verb, double factor,
                               void (SampleSettingsStore::*scaleInDatabase) (const std::set<int>&));
    void setFavourites (bool add);

    Services services;

    JUCE_DECLARE_NON_COPYABLE (SelectionJobs)
};

} // namespace vexa
