#include "platform/setBackgroundPriority.h"

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <pthread.h>
 #include <sched.h>
#endif

namespace vexa
{

void setBackgroundPriority()
{
   #if defined(_WIN32)
    SetThreadPriority (GetCurrentThread(), THREAD_PRIORITY_LOWEST);
   #elif defined(SCHED_IDLE)
    // A waking thread of this class never preempts an ordinary one.
    const sched_param parameters {};
    pthread_setschedparam (pthread_self(), SCHED_IDLE, &parameters);
   #endif
}

} // namespace vexa
