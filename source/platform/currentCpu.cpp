/*
 * Asks the system anew at each call; the thread may move to another core right after.
 */
#include "platform/currentCpu.h"

#if defined(_WIN32)
 #include <windows.h>
#elif defined(__linux__)
 #include <sched.h>
#endif

namespace vexa
{

int currentCpu() noexcept
{
   #if defined(_WIN32)
    return (int) GetCurrentProcessorNumber();
   #elif defined(__linux__)
    return sched_getcpu();
   #else
    return -1;
   #endif
}

} // namespace vexa
