/*
 * Moves the selection through the sample list and deals with a sample that cannot be read. The
 * random, previous and next steps pick a row and pass it to selectRow, which fetches the row's
 * page if needed and goes on through selectItemAtRow to selectItem. There a failed selection is
 * caught and, depending on the download status, turned into a question that is shown in a later
 * message. The answer comes back through a weak reference and may start a new download, or remove
 * the sample from the database, lower the stored counts and rerun the search.
 */
#include "controller/SampleSelectionActions.h"

#include "controller/AppActions.h"
#include "controller/ItemSelectionActions.h"
#include "controller/ItemSelectionException.h"
#include "controller/QuestionBox.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "engine/TonalithPluginProcessor.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/FileSource.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"

namespace vexa
{

SampleSelectionActions::SampleSelectionActions (AppActions& c, VexaModel& m, SampleListModel& l, LocalSearchService& s,
                                                LocalDataService& d, LibraryState& lib, MainLog& lg,
                                                ItemSelectionActions& selection)
    : controller (c), model (m), list (l), search (s), data (d), library (lib), log (lg), itemSelection (selection)
{
}

SampleSelectionActions::~SampleSelectionActions() = default;

void SampleSelectionActions::selectRandomSample()
{
    const auto row = list.pickRandomRow();

    // A negative row means that nothing was picked, and the selection stays as it is.
    if (row >= 0)
        selectRow (row);
}

void SampleSelectionActions::selectPreviousRandomSample()
{
    const auto row = list.previousRandomRow();

    if (row >= 0)
        selectRow (row);
}

void SampleSelectionActions::selectRow (int row)
{
    const auto isLoaded = [this] (int r)
    {
        // Read anew on each call, since the search below can move the window. With first 200 and
        // size 50, rows 200 to 249 count as loaded.
        const auto [first, size] = list.getWindowRange();
        return r >= first && r < first + size;
    };

    bool wasLoaded = true;

    if (! isLoaded (row))
    {
        wasLoaded = false;

        try
        {
            if (search.isOpen())
                search.getMatchingSamples (row, false, false);
        }
        catch (const std::exception& e)
        {
            log.log ("AppActions:: Search failed : " + juce::String (e.what()));
        }

        // Also covers a closed search and one that threw: without the row's page there is no item
        // to select.
        if (! isLoaded (row))
            return;
    }

    selectItemAtRow (row);
    // Set again because selectItemAtRow returns before setting it when the row holds no item or a
    // placeholder, and because a failed read can reset it to -1.
    list.setCurrentRow (row);
    list.notifyCurrentRow (wasLoaded);
}

void SampleSelectionActions::selectItemAtRow (int row)
{
    // The note stops before the item is looked up, so it ends even when the row turns out to hold
    // a placeholder.
    if (! controller.isKeepPreviewing())
        if (auto* processor = controller.getProcessor())
            processor->stopNote();

    auto item = list.getItem (row);

    if (item == nullptr || item->getListId() == AudioLibraryItem::placeholderId)
        return;

    list.setCurrentRow (row);
    // selectItem handles its own failures, so the layout state below remembers the row even when
    // the sample could not be read.
    selectItem (item, true);

    if (auto* layout = model.getLayoutState())
        layout->sampleRow = row;
}

void SampleSelectionActions::selectPreviousSample()
{
    const auto current = list.getCurrentRow();

    // Stops at the first row; a current row of -1 selects nothing either.
    if (list.getTotalSize() > 0 && current > 0)
        selectRow (current - 1);
}

void SampleSelectionActions::selectNextSample()
{
    const auto current = list.getCurrentRow();

    // With ten rows the last possible step is from 8 to 9. A current row of -1 leads to row 0.
    if (list.getTotalSize() > 0 && current < list.getTotalSize() - 1)
        selectRow (current + 1);
}

void SampleSelectionActions::selectItem (const std::shared_ptr<AudioLibraryItem>& item, bool byUser)
{
    try
    {
        itemSelection.selectItem (item, byUser);
    }
    catch (const ItemSelectionException& e)
    {
        const auto& failed = e.getItem();
        const auto status = failed->getDownloadStatus();

        if (status == DownloadStatus::remote || status == DownloadStatus::downloading)
            return;

        if (status == DownloadStatus::downloaded)
        {
            askToDownloadAgain (failed);
            return;
        }

        // With the remaining statuses there is no download to repeat, so the offer is to drop the
        // database entry instead.
        askToRemoveFromDatabase (juce::translate ("Couldn't read ") + failed->getFile().getFullPathName() + "\n\n"
                                     + juce::translate ("Would you like to remove it from the library database?"),
                                 failed->getFile(), failed->getListId(), failed->getSourceId());
    }
    catch (const std::exception& e)
    {
        // Nothing that goes wrong on the way to the preview ends the host's process.
        log.log ("AppActions:: Selecting an item failed : " + juce::String (e.what()));
    }
}

// Shows the question in a later message, after the call that raised it has returned. If this
// object or the question box is gone by then, the question is dropped and its onClose is not
// called.
void SampleSelectionActions::askQuestion (Question question)
{
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<SampleSelectionActions> (this), question]
    {
        auto* self = weakThis.get();

        if (auto* box = self != nullptr ? self->controller.getQuestionBox() : nullptr)
            box->ask (question);
    });
}

void SampleSelectionActions::askToDownloadAgain (const std::shared_ptr<AudioLibraryItem>& item)
{
    // The item and its database row go back to remote before the user answers, so they stay remote
    // after Ignore too. A later failed selection with that status asks nothing.
    item->setDownloadStatus (DownloadStatus::remote);
    item->setBroken (false);
    data.files().setFileStatus (item->getListId(), DownloadStatus::remote);

    Question question;
    question.title = juce::translate ("Error reading sample");
    question.body = juce::translate ("Couldn't read ") + item->getFile().getFullPathName() + "\n\n"
                    + juce::translate ("Would you like to download this sample again?");
    question.okText = juce::translate ("Download");
    question.cancelText = juce::translate ("Ignore");
    question.onClose = [weakThis = juce::WeakReference<SampleSelectionActions> (this), item] (bool ok)
    {
        if (auto* self = weakThis.get(); self != nullptr && ok && self->onDownloadAgain != nullptr)
            self->onDownloadAgain (item);
    };

    askQuestion (question);
}

void SampleSelectionActions::askToRemoveFromDatabase (const juce::String& message, const juce::File& file, int fileId, int sourceId)
{
    // A library that is known but unreachable (a drive not plugged in) is left alone.
    if (const auto source = library.getSource (sourceId))
    {
        const auto root = library.getSourceRoot (sourceId);

        if (root == juce::File() || ! root.exists())
            return;
    }

    // The cursor takes the current row before that row is cleared; the other way round it would
    // take -1.
    list.setCursorToCurrentRow();
    list.setCurrentRow (-1);

    Question question;
    question.title = juce::translate ("Error reading sample");
    question.body = message;
    question.okText = juce::translate ("Ignore");
    question.cancelText = juce::translate ("Remove");
    question.onClose = [weakThis = juce::WeakReference<SampleSelectionActions> (this), file, fileId, sourceId] (bool ok)
    {
        // The OK button is labelled Ignore here, so the removal follows from a false answer.
        if (auto* self = weakThis.get(); self != nullptr && ! ok)
            self->removeSampleFromDatabase (file, fileId, sourceId);
    };

    askQuestion (question);
}

void SampleSelectionActions::removeSampleFromDatabase (const juce::File& file, int fileId, int sourceId)
{
    log.log ("AppActions:: remove sample from database");

    // A sample whose library is gone still leaves the database.
    if (const auto source = library.getSource (sourceId))
    {
        const auto folder = file.getParentDirectory();
        const auto name = file.getFileName();
        // Counted before the delete, because afterwards the row is gone and could no longer tell
        // whether the sample was analysed.
        const auto going = data.folders().filesOf (data.folders().getFolderIdsUnderPath (folder), &name);

        data.files().deleteFileById (fileId);

        // The writer logs a failed delete; the counts only follow a row that went.
        const auto stillStored = [&]
        {
            try
            {
                return data.files().getFileIdByPath (file) == fileId;
            }
            catch (const std::exception&)
            {
                // A lookup that throws is taken to mean that the row is gone.
                return false;
            }
        };

        try
        {
            if (! stillStored())
            {
                library.setTotalFileCount (library.getTotalFileCount() - 1);
                data.sources().changeFileCounts (*source, -1, -1);
                data.folders().addFolderChildCount (folder, -1);
                // Takes off one at most, and nothing if the sample was not analysed: 5 becomes 4
                // or stays 5. The limits keep the result between 0 and the source's file count.
                source->setAnalysedCount (juce::jlimit (0, source->getFileCount(), source->getAnalysedCount() - std::min (1, going.analysed)));
            }
        }
        catch (const std::exception& e)
        {
            log.log ("AppActions:: Could not store the tagged count : " + juce::String (e.what()));
        }
    }
    else
    {
        data.files().deleteFileById (fileId);
    }

    controller.rerunSearch (true);

    if (auto* selected = model.getSelectedSampleState())
        selected->refresh();
}


} // namespace vexa
