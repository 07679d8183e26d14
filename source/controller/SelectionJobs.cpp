/*
 * Edits the samples of the multi-selection in two stages. runOnSelection copies the selected ids,
 * runs a write callback in a job under a library hold, and lets it record Change entries; after
 * the job, an apply callback carries each entry over to the cached item. The public edits mostly
 * differ in the two callbacks they supply. The tempo and key fields of a Change mean whatever the
 * pair agrees on, such as a factor or a loop flag. Favourites record no changes and update their
 * model after the job instead.
 */
#include "controller/SelectionJobs.h"

#include "database/AnalysisDataService.h"
#include "database/LocalDataService.h"
#include "indexing/AudioFileAnalyser.h"
#include "indexing/LibraryOperationHold.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleFile.h"
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"

namespace vexa
{

SelectionJobs::SelectionJobs (Services servicesToUse) : services (std::move (servicesToUse)) {}

SelectionJobs::~SelectionJobs() = default;

// Treats the whole length as four beats and folds the result by octaves. 2000 ms gives a quarter
// of 500 ms and so 120 BPM, before any folding.
double SelectionJobs::tempoFromLength (double lengthMs)
{
    const auto quarter = lengthMs * 0.25;

    // Written as a negated comparison so that NaN is caught along with zero and negative lengths,
    // none of which could be divided or folded usefully.
    if (! (quarter > 0.0))
        return defaultTempo;

    auto tempo = 60000.0 / quarter;

    // Halving and doubling keep the beat relation to the length. The upper bound itself is
    // allowed, while the lower one is not and is doubled once more.
    while (tempo > SampleFile::tempoFoldHigh)
        tempo *= 0.5;

    while (tempo <= SampleFile::tempoFoldLow)
        tempo *= 2.0;

    return tempo;
}

// Both callbacks must agree on what a Change holds. write runs in the job and must not touch the
// items; apply runs after it. The callbacks and local variables are captured by reference, so
// runJob has to finish the job before it returns.
bool SelectionJobs::runOnSelection (const juce::String& title, const juce::String& status, Write write, Apply apply)
{
    // A copy taken before the job starts, so later changes to the selection do not affect which
    // samples are written.
    const auto ids = services.selection.getSelectedIds().toStdSet();
    std::vector<Change> changes;

    const auto stillHere = services.runJob (title, [&] (LongRunningAction& job) {
        if (status.isNotEmpty())
            job.setStatusMessage (status);

        LibraryOperationHold hold (services.library);

        // If the hold is not obtained, write is skipped and changes stays empty. The method still
        // returns true, so true does not prove that anything was written.
        if (hold.take (LibraryOperationHold::forJob (job, services.sync)))
            write (job, ids, changes);
    });

    // Returns without reading any member again, as the job's owner may no longer be there.
    if (! stillHere)
        return false;

    // The items are the message thread's: they change here, after the job.
    const auto selectedId = services.model.getSelectedSampleState()->sampleId.get();

    for (const auto& change : changes)
    {
        // Samples outside the list's cache have no item to update and are passed over; write has
        // already dealt with them.
        if (auto item = services.list.getCachedItem (change.fileId))
        {
            apply (*item, change);

            // Set again after apply, so that the selected sample's state takes the item's new
            // values.
            if (change.fileId == selectedId)
                services.model.getSelectedSampleState()->setFromItem (item);
        }
    }

    return true;
}

void SelectionJobs::setBpmForSelection (double bpm)
{
    auto& data = services.data;
    runOnSelection (
        TRANS (waitTitle), {},
        [&data, bpm] (LongRunningAction&, const std::set<int>& ids, std::vector<Change>& changes) {
            data.sampleSettings().setTempoForFiles (ids, bpm);

            for (auto id : ids)
                changes.push_back ({ id, bpm, 0 });
        },
        [] (AudioLibraryItem& item, const Change& change) { item.setTempo (change.tempo); });
}

void SelectionJobs::halveBpmForSelection()
{
    scaleBpmForSelection ("Halve", 0.5, &SampleSettingsStore::halveTempoForFiles);
}

void SelectionJobs::doubleBpmForSelection()
{
    scaleBpmForSelection ("Double", 2.0, &SampleSettingsStore::doubleTempoForFiles);
}

// Here tempo in a Change carries the factor, not a tempo. The database scales its stored values,
// and each cached item scales its own: 90 BPM halved becomes 45. The factor must therefore match
// the member function passed with it.
void SelectionJobs::scaleBpmForSelection (const juce::String& verb, double factor,
                                          void (SampleSettingsStore::*scaleInDatabase) (const std::set<int>&))
{
    auto& data = services.data;
    const auto n = services.selection.getSelectedIds().size();
    runOnSelection (
        TRANS (waitTitle), verb + " BPM for " + juce::String (n) + " samples",
        [&data, factor, scaleInDatabase] (LongRunningAction&, const std::set<int>& ids, std::vector<Change>& changes) {
            (data.sampleSettings().*scaleInDatabase) (ids);

            for (auto id : ids)
                changes.push_back ({ id, factor, 0 });
        },
        [] (AudioLibraryItem& item, const Change& change) { item.setTempo (item.getTempo() * change.tempo); });
}

void SelectionJobs::resetBpmForSelection()
{
    auto& data = services.data;
    auto* analysis = services.analysis;
    auto& log = services.log;
    runOnSelection (
        TRANS (waitTitle), {},
        [&data, analysis, &log] (LongRunningAction&, const std::set<int>& ids, std::vector<Change>& changes) {
            if (analysis == nullptr)
                log.log ("AppActions:: no stored lengths for the tempo reset");

            for (auto id : ids)
            {
                // Without the analysis service the length is 0, so tempoFromLength returns the
                // default tempo for every selected sample.
                const auto length = analysis != nullptr ? analysis->getAnalysisRow (id).length : 0.0;
                const auto tempo = tempoFromLength (length);
                // Written one file at a time, since each length gives its own tempo; the other
                // tempo edits make one call for the whole set.
                data.sampleSettings().setTempo (id, tempo);
                changes.push_back ({ id, tempo, 0 });
            }
        },
        [] (AudioLibraryItem& item, const Change& change) { item.setTempo (change.tempo); });
}

void SelectionJobs::setLoopForSelection (bool loop)
{
    auto& data = services.data;
    const auto n = services.selection.getSelectedIds().size();
    runOnSelection (
        TRANS (waitTitle), "Set loop for " + juce::String (n) + " samples",
        [&data, loop] (LongRunningAction&, const std::set<int>& ids, std::vector<Change>& changes) {
            data.sampleSettings().setLoopForFiles (ids, loop);

            // The flag travels in the key field as 1 or 0, and the apply callback turns it back
            // into a bool.
            for (auto id : ids)
                changes.push_back ({ id, 0.0, loop ? 1 : 0 });
        },
        [] (AudioLibraryItem& item, const Change& change) { item.setLoop (change.key != 0); });
}

void SelectionJobs::setKeyForSelection (int key)
{
    // Clamped before the capture, so the database and the cached items get the same value. noKey
    // is the lower limit and clears the key.
    key = juce::jlimit (SampleFile::noKey, SampleFile::lastKey, key);
    auto& data = services.data;
    const auto n = services.selection.getSelectedIds().size();
    services.log.log ("AppActions:: set key for selection");
    runOnSelection (
        TRANS (waitTitle), "Set key for " + juce::String (n) + " samples",
        [&data, key] (LongRunningAction&, const std::set<int>& ids, std::vector<Change>& changes) {
            data.sampleSettings().setKeyForFiles (ids, key);

            for (auto id : ids)
                changes.push_back ({ id, 0.0, key });
        },
        [] (AudioLibraryItem& item, const Change& change) { item.setKey (change.key); });
}

// Derives keys from file names alone; no audio is read. The names are collected before the job
// because the items belong to the message thread. The write callback ignores the ids it is given
// and follows this map, so selected samples that are not cached keep their key.
void SelectionJobs::rescanKeysForSelection()
{
    services.log.log ("AppActions:: rescan key for selection");

    // Only the cached items are read again; their names are taken here.
    std::map<int, juce::String> names;

    for (auto id : services.selection.getSelectedIds())
        if (auto item = services.list.getCachedItem (id))
            names[id] = item->getFile().getFileName();

    auto& data = services.data;
    const auto n = services.selection.getSelectedIds().size();
    const auto done = runOnSelection (
        TRANS (keysTitle), "Reset key for " + juce::String (n) + " samples",
        [&data, &names] (LongRunningAction&, const std::set<int>&, std::vector<Change>& changes) {
            for (const auto& [id, name] : names)
            {
                // A fresh result for each file, so a key found in one name cannot carry over to
                // the next.
                AnalysisResult result;
                AudioFileAnalyser::keyFromFileName (name, result);
                data.sampleSettings().setKey (id, result.key);
                changes.push_back ({ id, 0.0, result.key });
            }
        },
        [] (AudioLibraryItem& item, const Change& change) { item.setKey (change.key); });

    // Sent once after all items have changed, and not at all when the job reported that its owner
    // is gone.
    if (done)
        services.list.sendChangeMessage();
}

void SelectionJobs::setFavourites (bool add)
{
    auto& data = services.data;
    std::set<int> written;
    // No changes are recorded and apply does nothing, so only the job and its hold are used from
    // runOnSelection.
    const auto done = runOnSelection (
        TRANS (waitTitle), {},
        [&data, &written, add] (LongRunningAction&, const std::set<int>& ids, std::vector<Change>&) {
            data.favourites().setFavourites (ids, add);
            written = ids;
        },
        [] (AudioLibraryItem&, const Change&) {});

    if (! done)
        return;

    // The model follows what the database got, not the selection now: it may
    // have changed while the job waited, and a stopped job wrote nothing.
    // The favourites model's own lock guards it; one change message for all.
    for (auto it = written.begin(); it != written.end(); ++it)
    {
        // True for the final id alone, which lets that call send the message. If nothing was
        // written the loop does not run and no message is sent.
        const auto last = std::next (it) == written.end();

        if (add)
            services.favourites.add (*it, last);
        else
            services.favourites.remove (*it, last);
    }
}

void SelectionJobs::favouriteSelection() { setFavourites (true); }
void SelectionJobs::unfavouriteSelection() { setFavourites (false); }

// Works on the one selected sample and changes only the multi-selection, so it needs neither a job
// nor a database write.
void SelectionJobs::toggleSelectedInMultiSelection()
{
    const auto item = services.model.getSelectedItem();

    if (item == nullptr)
        return;

    if (services.selection.contains (item))
        services.selection.removeItem (item);
    else
        services.selection.addItem (item);
}

} // namespace vexa
