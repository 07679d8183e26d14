#pragma once

// What the kernel counts of the process itself, not the structures' own
// counts: the peak (VmHWM) and current (VmRSS) resident set in MiB, and the
// calling thread's CPU time, which other threads' load neither hides nor
// inflates (time an interrupt takes from the thread's core is charged to it
// all the same: MachineStalls measures how much; time a hypervisor takes is
// not, and is told apart by stealMsOfAllowedCores).

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <utility>

namespace vexa::bench
{
inline double processMemoryMiB (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stod (line.substr (field.size() + 1)) / 1024.0; // kB

    return 0.0;
}

inline double peakResidentMiB()
{
    return processMemoryMiB ("VmHWM");
}
inline double residentMiB()
{
    return processMemoryMiB ("VmRSS");
}

inline double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}
// The calling thread's time on a CPU and its time runnable but waiting for
// one (preempted or not yet woken onto a core), both in ms; what is left of a
// span's wall time besides these two, the thread slept: it waited on something.
struct ThreadSchedMs
{
    double onCpu = 0.0;
    double waitingForCpu = 0.0;
};

inline ThreadSchedMs threadSchedMs()
{
    double onCpu = 0.0, waiting = 0.0;
    std::ifstream ("/proc/thread-self/schedstat") >> onCpu >> waiting;
    return { onCpu / 1.0e6, waiting / 1.0e6 };
}

// The calling thread's page faults and context switches so far: a span
// whose time they don't explain was taken from the thread by the machine.
struct ThreadEvents
{
    long minorFaults = 0, majorFaults = 0, voluntarySwitches = 0, involuntarySwitches = 0;

    long switches() const noexcept { return voluntarySwitches + involuntarySwitches; }

    ThreadEvents operator- (const ThreadEvents& o) const
    {
        return { minorFaults - o.minorFaults, majorFaults - o.majorFaults, voluntarySwitches - o.voluntarySwitches,
                 involuntarySwitches - o.involuntarySwitches };
    }
};

inline ThreadEvents threadEvents()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return { usage.ru_minflt, usage.ru_majflt, usage.ru_nvcsw, usage.ru_nivcsw };
}

// The time a hypervisor has taken the cores this thread may run on from
// this machine so far (the kernel's steal time, in its 10-ms ticks): a
// thread's own clocks do not count it, so a key it falls in reads as asleep.
inline double stealMsOfAllowedCores()
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0)
        return 0.0;

    std::ifstream stat ("/proc/stat");
    std::string line;
    double ticks = 0.0;
    while (std::getline (stat, line))
    {
        int cpu = -1;
        double user, nice, system, idle, iowait, irq, softirq, steal = 0.0;
        if (std::sscanf (line.c_str(), "cpu%d %lf %lf %lf %lf %lf %lf %lf %lf", &cpu, &user, &nice, &system, &idle,
                         &iowait, &irq, &softirq, &steal)
                == 9
            && cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET (cpu, &allowed))
            ticks += steal;
    }
    return ticks * 1000.0 / (double) sysconf (_SC_CLK_TCK);
}

// The CPU time each thread of the process has used so far, by thread id
// (a name longer than the kernel's 15 characters is never set, so threads
// are told apart by what they used between two readings).
inline std::map<std::string, double> threadCpuMsById()
{
    std::map<std::string, double> used;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        double nanoseconds = 0.0;
        std::ifstream (task.path() / "schedstat") >> nanoseconds;
        used[task.path().filename().string()] = nanoseconds / 1.0e6;
    }

    return used;
}

// The thread other than the caller that used the most CPU time between two
// readings, and that time.
inline std::pair<std::string, double> busiestOtherThread (const std::map<std::string, double>& before,
                                                          const std::map<std::string, double>& after)
{
    const auto self = std::to_string (gettid());
    std::pair<std::string, double> most { {}, 0.0 };

    for (const auto& [id, ms] : after)
        if (id != self && ms - (before.count (id) != 0 ? before.at (id) : 0.0) > most.second)
            most = { id, ms - (before.count (id) != 0 ? before.at (id) : 0.0) };

    return most;
}

inline double busiestOtherThreadMs (const std::map<std::string, double>& before, const std::map<std::string, double>& after)
{
    return busiestOtherThread (before, after).second;
}
} // namespace vexa::bench
