/*
 * Hashes what Linux tells about the board, the firmware and the processor into one decimal number,
 * computed on the first call and kept for the life of the process. Board and firmware texts are
 * read from files, the processor's from the output of lscpu, run as a child process through a
 * pipe. The pieces and their order feed the hash, so changing either gives the same machine
 * another identity.
 */
#include "platform/DeviceIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vexa
{

namespace
{
    // What a program writes to its standard output; empty when it can't run.
    // Every descriptor is opened close-on-exec and closed once.
    juce::String outputOf (const char* program)
    {
        int ends[2];

        if (::pipe2 (ends, O_CLOEXEC) != 0)
            return {};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The copy made by dup2 loses close-on-exec, so the child keeps its standard output but
        // not the pipe's original descriptors.
        posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        char* argv[] = { const_cast<char*> (program), nullptr };
        pid_t pid = 0;
        const bool started = ::posix_spawnp (&pid, program, &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        ::close (ends[1]);

        juce::MemoryOutputStream output;

        if (started)
        {
            char buffer[4096];

            // read gives 0 only once every write end is closed, so the parent must have closed its
            // own first; a signal just repeats the read.
            for (;;)
            {
                const auto got = ::read (ends[0], buffer, sizeof (buffer));

                if (got > 0)
                    output.write (buffer, (size_t) got);
                else if (got == 0 || errno != EINTR)
                    break;
            }

            // Collects the ended child, which would otherwise stay as a zombie.
            int status = 0;
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        }

        ::close (ends[0]);
        return output.toString();
    }

    juce::String contentsOf (const char* path)
    {
        return juce::File (path).loadFileAsString();
    }
}

juce::String getDeviceIdentity()
{
    static const auto identity = []
    {
        // The board's serial is enough on its own; the firmware's details stand in for it.
        auto data = contentsOf ("/sys/class/dmi/id/board_serial");

        if (data.isEmpty())
            data = contentsOf ("/sys/class/dmi/id/bios_date") + contentsOf ("/sys/class/dmi/id/bios_release")
                   + contentsOf ("/sys/class/dmi/id/bios_vendor") + contentsOf ("/sys/class/dmi/id/bios_version");

        const auto cpu = outputOf ("lscpu");

        const auto field = [&cpu] (const char* key) -> juce::String
        {
            const auto index = cpu.indexOf (key);

            if (index < 0)
                return {};

            // From "Model:   158" this takes "158". The colon in the key keeps "Model:" from
            // matching "Model name:".
            const auto start = cpu.indexOf (index, ":");
            const auto end = cpu.indexOf (start, "\n");
            return cpu.substring (start + 1, end).trim();
        };

        if (cpu.isNotEmpty())
            data += field ("CPU family:") + field ("Model:") + field ("Model name:") + field ("Vendor ID:");

        // Unsigned, so a hash of -1 reads 18446744073709551615, with no minus sign.
        return juce::String ((juce::uint64) data.hashCode64());
    }();

    return identity;
}

} // namespace vexa
