#include "platform/lowerThreadPriority.h"

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <sched.h>
 #include <sys/resource.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>

namespace vexa
{

namespace
{
#if ! defined(_WIN32)
    // A niceness given to one thread's id is that thread's alone on Linux;
    // the process's other threads keep theirs.
    id_t thisThreadsId() { return (id_t) syscall (SYS_gettid); }

    // Ten steps is a tenth of the ordinary share when both want one core.
    constexpr int loweredNiceness = 10;

    // The scheduler counts the idle class as below the lowest niceness.
    constexpr int idleClassDrop = 20;
#endif
}

void lowerThreadPriority()
{
   #if defined(_WIN32)
    SetThreadPriority (GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
   #else
    errno = 0;
    const auto now = getpriority (PRIO_PROCESS, thisThreadsId());
    if (errno == 0 && now < loweredNiceness)
        setpriority (PRIO_PROCESS, thisThreadsId(), loweredNiceness);
   #endif
}

void idleThreadPriority()
{
    lowerThreadPriority();
   #if defined(_WIN32)
    SetThreadPriority (GetCurrentThread(), THREAD_PRIORITY_LOWEST);
   #else
    const sched_param none {};
    sched_setscheduler ((pid_t) thisThreadsId(), SCHED_IDLE, &none);
   #endif
}

int threadPriorityDrop()
{
   #if defined(_WIN32)
    return std::max (0, THREAD_PRIORITY_NORMAL - GetThreadPriority (GetCurrentThread()));
   #else
    if (sched_getscheduler ((pid_t) thisThreadsId()) == SCHED_IDLE)
        return idleClassDrop;

    errno = 0;
    const auto now = getpriority (PRIO_PROCESS, thisThreadsId());
    return errno == 0 ? std::max (0, now) : 0;
   #endif
}

} // namespace vexa
