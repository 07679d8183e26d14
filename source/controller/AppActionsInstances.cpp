/*
 * Keeps the registered controllers in a set under one lock and passes work to them on the message
 * thread. Work takes one of two routes: callOnAll visits each controller, callOnEditorInstance
 * settles on one, and the remaining operations build on these with a lambda. The set holds plain
 * pointers, so a controller has to be removed before it is destroyed.
 */
#include "controller/AppActionsInstances.h"

#include "controller/AppActions.h"
#include "database/LocalSearchService.h"
#include "platform/runOnMessageThread.h"
#include "state/AudioLibraryItem.h"
#include "state/SampleListModel.h"

#include <juce_events/juce_events.h>

namespace vexa
{

void AppActionsInstances::add (AppActions* actions)
{
    const juce::ScopedLock sl (lock);
    instances.insert (actions);
}

void AppActionsInstances::remove (AppActions* actions)
{
    const juce::ScopedLock sl (lock);
    instances.erase (actions);
}

int AppActionsInstances::size() const
{
    const juce::ScopedLock sl (lock);
    return (int) instances.size();
}

void AppActionsInstances::callOnAll (Callable callable)
{
    // The posted call keeps the registry alive until it has run.
    runOnMessageThread ([registry = juce::SharedResourcePointer<AppActionsInstances>(), callable]
    {
        const juce::ScopedLock sl (registry->lock);

        for (auto* actions : registry->instances)
            callable (actions);
    });
}

void AppActionsInstances::callOnEditorInstance (Callable callable)
{
    runOnMessageThread ([registry = juce::SharedResourcePointer<AppActionsInstances>(), callable]
    {
        const juce::ScopedLock sl (registry->lock);

        if (registry->instances.empty())
            return;

        for (auto* actions : registry->instances)
        {
            if (actions->isEditorOpen())
            {
                callable (actions);
                return;
            }
        }

        // The set sorts by address, so this is the controller with the lowest address, not the one
        // added first.
        callable (*registry->instances.begin());
    });
}

void AppActionsInstances::runAnalysisInEditorInstance()
{
    callOnEditorInstance ([] (AppActions* actions) { actions->runAnalysisIfRequired(); });
}

void AppActionsInstances::markNotDownloadedInAll (int fileId)
{
    callOnAll ([fileId] (AppActions* actions)
    {
        // Controllers that don't have the item cached are skipped. The status is set before the
        // message, so listeners read the new value.
        if (auto item = actions->getSampleList().getCachedItem (fileId))
        {
            item->setDownloadStatus (DownloadStatus::remote);
            item->sendChangeMessage();
        }
    });
}

void AppActionsInstances::rerunSearchInAll()
{
    callOnAll ([] (AppActions* actions)
    {
        auto& search = actions->getSearchService();

        // Leaves out this controller only; callOnAll goes on with the next.
        if (! search.isOpen())
            return;

        actions->getSampleList().setCursorToCurrentRow();
        search.getMatchingSamples (0, true, false);
    });
}

void AppActionsInstances::clearCacheAndRerunSearchInAll()
{
    // Handed over before the searches, so that they don't meet the old cache entries.
    callOnAll ([] (AppActions* actions) { actions->getSampleList().clearCache(); });
    rerunSearchInAll();
}

void AppActionsInstances::forgetFilesInAll (const std::set<int>& fileIds)
{
    // The closure copies the set, since it may run after the caller's set is gone. With fileIds
    // {7, 9} and 7 selected, both leave the cache and only 7 is read again.
    callOnAll ([fileIds] (AppActions* actions)
    {
        auto& list = actions->getSampleList();
        list.removeFromCache (fileIds);

        // The selected file is read again now: its row may have left the
        // result or the window, and the sample shown must not keep a path
        // that is gone.
        if (const auto selected = list.getSelectedId(); fileIds.count (selected) > 0 && actions->getSearchService().isOpen())
            actions->getSearchService().readItem (selected);
    });
}

} // namespace vexa
