/*
 * Runs the key scan and the tag restore and delete work, both started from dialogs lent by the
 * controller. The scan stops analysis, asks, then works in a long-running job: it reads id and
 * name rows, derives each key from the file name alone and writes the keys in batches. It then
 * posts back to the message thread, where the search is rerun and analysis resumes. The tag side
 * changes the database and the in-memory tree together, then refreshes the search tags, the tree
 * listeners and the list. Callbacks that may outlive this object hold a weak reference and do
 * nothing once it is gone.
 */
#include "controller/TagMaintenanceActions.h"

#include "controller/AppActions.h"
#include "controller/TagDialogs.h"
#include "database/LocalDataService.h"
#include "indexing/AudioFileAnalyser.h"
#include "indexing/LibraryOperationHold.h"
#include "platform/MainLog.h"
#include "state/AnalysisResult.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "state/TagsModel.h"
#include "state/VexaModel.h"

#include <SQLiteCpp/Statement.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vexa
{

namespace
{
    // Keys are written a batch at a time: one transaction per batch, not per sample.
    constexpr size_t keyBatchSize = 256;

    juce::String yesNo (bool value) { return value ? "yes" : "no"; }
}

TagMaintenanceActions::TagMaintenanceActions (AppActions& c, VexaModel& m, SampleListModel& l, LocalDataService& d,
                                              TagsModel& t, LibraryState& lib, MainLog& lg,
                                              RetagAll retag)
    : controller (c), model (m), list (l), data (d), tags (t), library (lib), log (lg),
      retagAll (std::move (retag))
{
}

TagMaintenanceActions::~TagMaintenanceActions() = default;

//==============================================================================
void TagMaintenanceActions::askKeyScan (bool force)
{
    const auto wanted = data.appMeta().get (askKeyScanKey).getIntValue() != 0;

    // With nothing to ask about, the stored flag is cleared, so an unforced call stays silent
    // until something sets it again. A forced request with no sources ends here too.
    if ((! force && ! wanted) || library.getSources().empty())
    {
        data.appMeta().set (askKeyScanKey, "0");
        return;
    }

    auto* dialogs = controller.getTagDialogs();

    // Asked once at a time: the window may open again before the first answer.
    if (dialogs == nullptr || keyScanQuestionOpen)
        return;

    keyScanQuestionOpen = true;
    // Analysis stays stopped while the question is open, so both answers must lead to a restart: a
    // refusal does it at once, an acceptance through keyScanFinished().
    controller.stopAnalysis();

    ToggleQuestion question;
    question.title = juce::translate (keyScanTitle);
    question.body = juce::translate (keyScanBody);
    // Only a forced scan offers replacement; an unforced one fills in missing keys and leaves
    // existing ones alone.
    question.withToggle = force;

    if (force)
        question.toggleText = juce::translate (replaceKeysText);

    question.onClose = [weakThis = juce::WeakReference<TagMaintenanceActions> (this), force] (bool ok, bool toggleOn)
    {
        auto* self = weakThis.get();

        if (self == nullptr)
            return;

        self->keyScanQuestionOpen = false;

        // A refusal leaves the stored flag as it was, so an unforced question can come up again.
        if (! ok)
        {
            self->controller.runAnalysisIfRequired();
            return;
        }

        self->controller.runLongRunningAction (keyScanJobTitle, true, true, [weakThis, force, toggleOn] (LongRunningAction& job)
        {
            // The controller waits for its jobs before it goes, so this outlives the job.
            if (auto* owner = weakThis.get())
                owner->scanLibraryForKeys (force, force && toggleOn, job);
        });
    };

    dialogs->ask (question);
}

void TagMaintenanceActions::scanLibraryForKeys (bool force, bool replaceExisting, LongRunningAction& job)
{
    log.log ("AppActions:: scanning library for keys.");

    // Counts every file of every source, even when the query below picks only those without a key,
    // so progress can end short of full.
    int total = 0;

    for (const auto& source : library.getSources())
        total += source->getFileCount();

    log.log ("AppActions:: " + juce::String (total) + " need scanning for key.");

    juce::String sql (keyScanQuery);

    if (! (force && replaceExisting))
        sql << withoutKeyRestriction;

    // Keys are library rows: no library job or sync run may write them meanwhile.
    LibraryOperationHold hold (library);
    // The first callback lets a cancelled job give up waiting, the second shows why the job is
    // standing still. When the hold is not obtained, the scan is skipped and the stored flag stays
    // set.
    const auto held = hold.take ({ [&job] { return job.threadShouldExit(); },
                                   [&job] { job.setStatusMessageNow (LibraryOperationHold::waitingTitle); } });

    if (held)
        job.setStatusMessageNow (keyScanJobTitle);

    bool complete = false;

    if (held)
    {
        try
        {
            // Read first and let go of the writer, so other writers get through between batches.
            std::vector<std::pair<int, juce::String>> rows;
            data.withWriter ([&] (LocalDataService::WriterAccess& writer)
            {
                SQLite::Statement query (writer.database(), sql.toStdString());

                while (query.executeStep())
                    rows.emplace_back (query.getColumn (0).getInt(),
                                       juce::String::fromUTF8 (query.getColumn (1).getText(), query.getColumn (1).getBytes()));
            });

            int count = 0;
            complete = true;

            // With 600 rows the batches start at 0, 256 and 512, and the last one holds 88.
            // Cancelling is checked between batches, so keys already written stay.
            for (size_t start = 0; start < rows.size(); start += keyBatchSize)
            {
                if (job.threadShouldExit())
                {
                    complete = false;
                    break;
                }

                // Grouping by key needs one write call per distinct key: 256 files sharing five
                // keys take five calls.
                std::map<int, std::set<int>> idsByKey;

                for (size_t i = start; i < std::min (rows.size(), start + keyBatchSize); ++i)
                {
                    // A fresh result for each name keeps a key found in one from carrying over to
                    // the next.
                    AnalysisResult result;
                    AudioFileAnalyser::keyFromFileName (rows[i].second, result);
                    idsByKey[result.key].insert (rows[i].first);
                    ++count;
                }

                for (const auto& [key, ids] : idsByKey)
                    data.sampleSettings().setKeyForFiles (ids, key);

                if (total > 0)
                    job.setProgress (juce::jmin (1.0, count / (double) total));
            }

            // A cancelled scan, or one that threw, never clears the flag.
            if (complete)
                data.appMeta().set (askKeyScanKey, "0");
        }
        catch (const std::exception& e)
        {
            log.log ("AppActions:: key scan failed : " + juce::String (e.what()));
        }

        hold.release();
    }

    // Posted after success, cancellation and failure alike, because analysis was stopped before
    // the question and has to be resumed.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<TagMaintenanceActions> (this)]
    {
        if (auto* self = weakThis.get())
            self->keyScanFinished();
    });
}

void TagMaintenanceActions::keyScanFinished()
{
    controller.rerunSearch (true);
    controller.runAnalysisIfRequired();
}

//==============================================================================
void TagMaintenanceActions::showRestoreTagsPopup()
{
    log.log ("AppActions::restoreFactoryTags : show popup");

    if (auto* dialogs = controller.getTagDialogs())
        dialogs->showTagManagement (juce::translate (tagManagementTitle), tagManagementWidth, tagManagementHeight,
                                    [weakThis = juce::WeakReference<TagMaintenanceActions> (this)] (const TagManagementChoice& choice)
                                    {
                                        if (auto* self = weakThis.get())
                                            self->restoreFactoryTags (choice.restoreFactory, choice.restoreUser,
                                                                      choice.rescan, choice.deleteUser);
                                    });
}

// The order matters when options are combined: user tags are restored first and deleted last, so
// choosing both ends with them deleted. Rescan counts only together with a restore; alone or with
// delete it does nothing.
void TagMaintenanceActions::restoreFactoryTags (bool restoreFactory, bool restoreUser, bool rescan, bool deleteUser)
{
    log.log ("AppActions::restoreFactoryTags : do restore/delete");
    log.log ("Restore factory: " + yesNo (restoreFactory) + "\nRestore user: " + yesNo (restoreUser)
             + "\nDelete user: " + yesNo (deleteUser));

    if (auto* modals = controller.getModals())
        modals->hide();

    list.reset();

    if (restoreUser)
        data.tags().restoreDeletedUserTags();

    if (restoreFactory)
    {
        tags.resetTree();
        data.tags().resetFactoryTags();
        tags.resetTree();
        data.tags().getAndCreateTags();
        data.tags().loadTagNames();
        data.tags().loadTagExcludes();
        // The tree was rebuilt: the next tagging run must match against its keywords.
        tags.registerKeywords();
    }

    if (deleteUser)
        deleteAllUserTags();

    if (restoreFactory || restoreUser || deleteUser)
    {
        // The search tags pointed at the tree before the change.
        model.restoreSearchTags();
        tags.sendTreeStructureChanged();
        list.setCurrentRow (-1);
        controller.rerunSearch (true);
    }

    if (rescan && (restoreFactory || restoreUser))
    {
        log.log ("AppActions:: Retag everything!");
        controller.stopAnalysis();

        // False means the controller has gone, so no member may be touched after it. An empty
        // function is skipped, as calling it would throw.
        if (retagAll != nullptr && ! retagAll())
            return;

        controller.runAnalysisIfRequired();
    }
}

void TagMaintenanceActions::deleteAllUserTags()
{
    for (const auto id : data.tags().getUserTagIds())
    {
        const auto tag = tags.getTagById (id);

        if (tag == nullptr)
            continue;

        log.log ("AppActions:: delete user tag id " + juce::String (id));
        model.removeSearchTag (tag);
        data.tags().deleteTag (id);
        // Children move up to the deleted tag's parent: with A above B above C, deleting B puts C
        // under A. The local pointer keeps the tag readable until the tree drops it.
        data.tags().setTagParents (tag->getChildren(), tag->getParentId());
        tags.removeTag (tag);
    }

    data.tags().eraseDeletedUserTags();
}

} // namespace vexa
