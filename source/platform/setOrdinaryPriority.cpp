/*
 * Puts only the calling thread back in the normal scheduling class; on Linux, SCHED_OTHER accepts
 * no static priority but 0.
 */
#include "platform/setOrdinaryPriority.h"

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <pthread.h>
 #include <sched.h>
#endif

namespace vexa
{

void setOrdinaryPriority()
{
   #if defined(_WIN32)
    SetThreadPriority (GetCurrentThread(), THREAD_PRIORITY_NORMAL);
   #else
    const sched_param parameters {};
    pthread_setschedparam (pthread_self(), SCHED_OTHER, &parameters);
   #endif
}

} // namespace vexa
