/*
 * Runs one tag edit over a copy of the multi-selection in two phases. The constructor copies the
 * ids, and run() then writes the database on the job thread and leaves its result in numChanged.
 * applyToModels reads that result on the message thread and brings cached items, the selected
 * sample and the selection's counts in step. It must come after run() has ended, because
 * numChanged is passed between the threads without a lock.
 */
#include "controller/SelectionTaggingJob.h"

#include "database/LocalDataService.h"
#include "indexing/LibraryOperationHold.h"
#include "state/AudioLibraryItem.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "state/TagsModel.h"
#include "state/VexaModel.h"

namespace vexa
{

SelectionTaggingJob::SelectionTaggingJob (const juce::String& title, TagNode::Ptr tagToUse, VexaModel& modelToUse,
                                          LocalDataService& dataToUse, TagsModel& tagsToUse, LibraryState& libraryToUse,
                                          Overlay* modals)
    : ThreadWithModal (title, false, false, modals, stopTimeoutMs),
      tag (std::move (tagToUse)),
      model (modelToUse),
      data (dataToUse),
      tags (tagsToUse),
      library (libraryToUse),
      fileIds (model.getMultipleSelectionModel() != nullptr ? model.getMultipleSelectionModel()->getSelectedIds().toStdSet()
                                                            : std::set<int>())
{
}

SelectionTaggingJob::~SelectionTaggingJob()
{
    // Waits for run() to end, since it uses the ids, the tag and the library reference held here.
    stopThread (stopTimeoutMs);
}

void SelectionTaggingJob::run()
{
    if (tag == nullptr || fileIds.empty())
        return;

    LibraryOperationHold hold (library);

    // Giving up here leaves numChanged at -1, so applyToModels changes nothing.
    if (! hold.take ({ [this] { return threadShouldExit(); },
                       [this] { setStatusMessageNow (LibraryOperationHold::waitingTitle); } }))
        return;

    setStatusMessage (describe ((int) fileIds.size()));

    try
    {
        numChanged = writeDatabase();
    }
    catch (const std::exception& e)
    {
        // An exception must not leave the thread function; it becomes the -1 that applyToModels
        // checks.
        log->log ("AppActions:: Could not change the tag " + tag->getName() + " of the selection : " + juce::String (e.what()));
        numChanged = -1;
    }

    hold.release();
    setStatusMessage ({});
}

void SelectionTaggingJob::applyToModels()
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    if (numChanged < 0)
        return;

    auto* list = model.getSampleListModel();
    const auto selectedItem = model.getSelectedItem();
    const auto selectedId = selectedItem != nullptr ? selectedItem->getListId() : 0;

    for (auto id : fileIds)
    {
        auto item = list != nullptr ? list->getCachedItem (id) : nullptr;

        if (item != nullptr)
            changeItem (*item);

        // Only the selected sample needs the steps below; the null test also covers the stand-by
        // id 0.
        if (id != selectedId || selectedItem == nullptr)
            continue;

        // The selected item may be a copy outside the cache (restored from the state).
        if (selectedItem != item)
            changeItem (*selectedItem);

        if (auto* selected = model.getSelectedSampleState())
            selected->setTags (selectedItem->getTags());
    }

    // With countSign() at -1 and 3 changed files, the tag's count is adjusted by -3.
    if (auto* selection = model.getMultipleSelectionModel())
        selection->adjustTagCount (tag->getId(), countSign() * numChanged);

    tags.sendTreeStructureChanged();
}

} // namespace vexa
