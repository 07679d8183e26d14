#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <set>

namespace vexa
{

class AppActions;

// The live controllers of the process, so that process-wide services can
// reach every instance, or the one whose editor the user opened first. Held
// through juce::SharedResourcePointer<AppActionsInstances>. add and remove:
// any thread; the calls run on the message thread, under the registry's lock,
// so a callable must not add or remove controllers.
class AppActionsInstances
{
public:
    using Callable = std::function<void (AppActions*)>;

    void add (AppActions* actions);
    void remove (AppActions* actions);

    void callOnAll (Callable callable);
    // The first controller in set order whose editor was ever opened, else the first one.
    void callOnEditorInstance (Callable callable);

    void runAnalysisInEditorInstance();
    void markNotDownloadedInAll (int fileId);
    void rerunSearchInAll();
    void clearCacheAndRerunSearchInAll();
    void forgetFilesInAll (const std::set<int>& fileIds);

    int size() const;

private:
    juce::CriticalSection lock;
    std::set<AppActions*> instances;
};

} // namespace vexa
