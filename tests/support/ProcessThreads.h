#pragma once

#if defined(__linux__)

#include <juce_core/juce_core.h>

#include <sched.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vexa::test
{

// The kernel's ids of every thread of this process, as /proc lists them now.
inline std::vector<pid_t> threadIdsOfThisProcess()
{
    std::vector<pid_t> ids;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ids.push_back ((pid_t) task.getFileName().getIntValue());
    return ids;
}

// The scheduling class (SCHED_OTHER, SCHED_IDLE, ...) of this process's thread
// of that name, or -1 when none has it.
inline int schedulingClassOfThread (const std::string& name)
{
    for (const auto id : threadIdsOfThisProcess())
        if (juce::File ("/proc/self/task/" + juce::String (id) + "/comm").loadFileAsString().trim().toStdString() == name)
            return sched_getscheduler (id);
    return -1;
}

} // namespace vexa::test

#endif
