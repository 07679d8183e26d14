#pragma once

// What the kernel counts of the process itself, not the structures' own
// counts: the peak (VmHWM) and current (VmRSS) resident set in MiB, and the
// calling thread's CPU time, which a loaded machine neither hides nor inflates.

#include <ctime>
#include <fstream>
#include <string>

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
} // namespace vexa::bench
