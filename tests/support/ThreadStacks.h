#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>

namespace vexa::test
{

// Prints the stack of every thread of a process to standard error (through gdb,
// where it is installed), so a wait that timed out says where the work stood.
inline void printStacksOf (pid_t pid)
{
    const auto command = "gdb -p " + std::to_string (pid) + " -batch -ex 'thread apply all bt 30' 1>&2 2>/dev/null";
    if (std::system (command.c_str()) != 0)
        std::fprintf (stderr, "(no stacks of process %d: gdb could not attach)\n", (int) pid);
}

} // namespace vexa::test
