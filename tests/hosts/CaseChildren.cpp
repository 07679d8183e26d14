/*
 * Runs a list of commands as child processes, a few at a time, each with its own HOME and log
 * file, and records how each one ended, how long it took and how much memory it used. runChildren
 * spawns, polls and times out children from a single thread; the text helpers then pick figures
 * and last lines out of the logs. The rest turns command-line options into the seed, case list,
 * limits and work folder of a run. It relies on POSIX process calls and on Linux's /proc.
 */
#include "CaseChildren.h"

#include "../support/ThreadStacks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace vexa::hostcheck
{

std::string ChildOutcome::describe() const
{
    switch (kind)
    {
        case Kind::exited:     return "exited with " + std::to_string (exitCode);
        case Kind::crashed:    return "crashed (signal " + std::to_string (signal) + ", " + strsignal (signal) + ")";
        case Kind::hung:       return "hung (killed after " + std::to_string ((int) seconds) + " s)";
        case Kind::notStarted: return "could not be started";
    }

    return {};
}

namespace
{
    // For "/tmp/a/b" it tries "/", "/tmp", "/tmp/a" and then the whole path. Results are ignored
    // because folders that already exist are expected to fail.
    void makeFolders (const std::string& path)
    {
        for (std::size_t slash = 1; slash != std::string::npos; slash = path.find ('/', slash + 1))
            ::mkdir (path.substr (0, slash).c_str(), 0700);

        ::mkdir (path.c_str(), 0700);
    }

    // A file that cannot be opened gives an empty string.
    std::string readWholeFile (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The parent's environment with HOME replaced.
    std::vector<std::string> environmentWithHome (const std::string& home)
    {
        std::vector<std::string> env;

        // The old entry is left out, not just followed by a new one, since a lookup would usually
        // stop at the first match.
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0)
                env.emplace_back (*e);

        env.push_back ("HOME=" + home);
        return env;
    }

    // The pointers lead into the given strings, which must stay alive and unchanged while the
    // result is in use. The closing null marks the end of the list for posix_spawn.
    std::vector<char*> pointersTo (std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;

        for (auto& s : strings)
            pointers.push_back (s.data());

        pointers.push_back (nullptr);
        return pointers;
    }

    struct Running
    {
        std::size_t index;
        std::chrono::steady_clock::time_point started;
        std::string logPath;
    };
}

// Outcomes come back in the order of the commands, whatever order the children end in. parallel
// must be at least 1, or no child is ever started and the loop does not end; runOptions makes sure
// of that.
std::vector<ChildOutcome> runChildren (const std::vector<ChildCommand>& commands, int parallel,
                                       std::chrono::milliseconds timeout, const std::string& logFolder)
{
    using Clock = std::chrono::steady_clock;

    makeFolders (logFolder);
    std::vector<ChildOutcome> outcomes (commands.size());
    std::map<pid_t, Running> running;
    std::size_t nextToStart = 0;

    // The status is decoded to match the kind, as exit code and signal exclude each other. The map
    // entry is erased last because r refers into it.
    const auto finish = [&] (pid_t pid, ChildOutcome::Kind kind, int status, const rusage& usage)
    {
        const auto& r = running.at (pid);
        auto& outcome = outcomes[r.index];
        outcome.kind = kind;
        outcome.peakRssKb = usage.ru_maxrss;
        outcome.seconds = std::chrono::duration<double> (Clock::now() - r.started).count();

        if (kind == ChildOutcome::Kind::exited)
            outcome.exitCode = WEXITSTATUS (status);
        else if (kind == ChildOutcome::Kind::crashed)
            outcome.signal = WTERMSIG (status);

        outcome.log = readWholeFile (r.logPath);
        running.erase (pid);
    };

    while (nextToStart < commands.size() || ! running.empty())
    {
        while (nextToStart < commands.size() && (int) running.size() < parallel)
        {
            const auto index = nextToStart++;
            const auto& command = commands[index];
            const auto logPath = logFolder + "/child-" + std::to_string (index) + ".log";

            makeFolders (command.home);
            auto arguments = command.arguments;
            auto env = environmentWithHome (command.home);
            // These pointers lead into the two local copies above, which therefore have to live
            // until posix_spawn returns.
            auto argv = pointersTo (arguments);
            auto envp = pointersTo (env);

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Must follow the action that opens the log as standard output, so that both streams
            // end up in the same file.
            posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

            pid_t pid = 0;
            // argv[0] has to be a path, since this call does not search PATH. Errors come back as
            // the return value, not through errno.
            const auto error = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
            posix_spawn_file_actions_destroy (&actions);

            if (error != 0)
            {
                outcomes[index].log = std::string ("posix_spawn: ") + std::strerror (error);
                // The failed command takes no slot, so the next one is tried at once.
                continue;
            }

            running[pid] = { index, Clock::now(), logPath };
        }

        int status = 0;
        rusage usage {};
        // Waits for any child without blocking and gets the resource usage of just the one that
        // ended.
        const auto pid = ::wait4 (-1, &status, WNOHANG, &usage);

        if (pid > 0 && running.count (pid) != 0)
        {
            finish (pid, WIFSIGNALED (status) ? ChildOutcome::Kind::crashed : ChildOutcome::Kind::exited, status,
                    usage);
            // Goes back to refill the free slot and collect further ended children before looking
            // at timeouts or sleeping.
            continue;
        }

        if (pid < 0 && errno != EINTR && errno != ECHILD)
            break;

        for (auto it = running.begin(); it != running.end();)
        {
            const auto hungPid = it->first;
            // Moves on before finish erases the entry, which would invalidate an iterator still
            // pointing at it.
            ++it;

            if (Clock::now() - running.at (hungPid).started > timeout)
            {
                // Where it hung, before it goes.
                vexa::test::printStacksOf (hungPid);
                ::kill (hungPid, SIGKILL);
                ::wait4 (hungPid, &status, 0, &usage);
                // The status now shows a death by SIGKILL, but the kind is given as hung, so it is
                // not taken for a crash.
                finish (hungPid, ChildOutcome::Kind::hung, status, usage);
            }
        }

        // Nothing ended yet: look again shortly (the deadline above bounds the wait).
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return outcomes;
}

// Prefers the figure the child wrote to its log as "rss=". Without one valueAfter returns NaN, and
// the kernel's figure from wait4 is used.
long ChildOutcome::ownPeakRssKb() const
{
    const auto own = valueAfter (log, "rss");
    return std::isfinite (own) ? (long) own : peakRssKb;
}

std::string currentExecutable()
{
    std::string path (4096, '\0');
    const auto length = ::readlink ("/proc/self/exe", path.data(), path.size() - 1);
    // readlink adds no terminating null and returns the length, so the string is cut to it; a
    // failure gives an empty path.
    path.resize (length > 0 ? (std::size_t) length : 0);
    return path;
}

// Walks back one newline more than maxLines, because the text's final newline counts too. With
// "a\nb\nc\n" and 2 it stops at the newline after "a" and yields b and c. Empty lines count
// towards the limit but are not printed.
std::string lastLines (const std::string& text, int maxLines)
{
    auto start = text.size();

    for (int lines = 0; start > 0 && lines <= maxLines;)
        if (text[--start] == '\n')
            ++lines;

    std::string result;
    std::istringstream in (text.substr (start));

    for (std::string line; std::getline (in, line);)
        if (! line.empty())
            result += "        " + line + "\n";

    return result;
}

// The leading space is part of the search, so "rss" does not match inside "peakrss=". The offset
// of 2 skips that space and the equals sign.
double valueAfter (const std::string& log, const std::string& key)
{
    const auto at = log.find (" " + key + "=");
    if (at == std::string::npos)
        return std::nan ("");
    return std::strtod (log.c_str() + at + key.size() + 2, nullptr);
}

// VmHWM is the peak resident size that Linux reports in kB. The number parser skips the blanks
// before the figure and stops at the unit; 0 means the line was not found.
long peakResidentKb()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::strtol (line.c_str() + 6, nullptr, 10);
    return 0;
}

std::string optionValue (int argc, char** argv, const std::string& name, const std::string& fallback)
{
    // Searches from the end, so the last use of an option wins. Starting at argc - 2 guarantees
    // that a value follows the name.
    for (int index = argc - 2; index >= 1; --index)
        if (name == argv[index])
            return argv[index + 1];
    return fallback;
}

std::vector<int> caseIndices (const std::string& list, const std::string& listFile, int count)
{
    std::vector<int> indices;
    // Accepts commas and blanks alike: "3,7 9" gives 3, 7 and 9. Reading stops at the first thing
    // that is not a number.
    const auto parse = [&indices] (std::string text)
    {
        std::replace (text.begin(), text.end(), ',', ' ');
        std::istringstream in (text);
        for (int value = 0; in >> value;)
            indices.push_back (value);
    };
    parse (list);
    if (! listFile.empty())
    {
        std::ifstream in (listFile);
        for (std::string line; std::getline (in, line);)
            if (line.find_first_not_of (" \t") == std::string::npos || line[line.find_first_not_of (" \t")] != '#')
                parse (line);
    }
    for (int i = 0; i < count; ++i)
        indices.push_back (i);
    // unique removes only neighbouring duplicates, so the list has to be sorted first.
    std::sort (indices.begin(), indices.end());
    indices.erase (std::unique (indices.begin(), indices.end()), indices.end());
    return indices;
}

RunOptions runOptions (int argc, char** argv, const std::string& workName)
{
    RunOptions options;
    const auto seed = optionValue (argc, argv, "--seed", "47");
    options.seed = seed == "random" ? (long long) (std::random_device() () % 1000000) : std::atoll (seed.c_str());

    // When given, this replaces the seed from --seed.
    if (const auto source = optionValue (argc, argv, "--seed-from-commit"); ! source.empty())
    {
        std::string commit;

        if (auto* git = ::popen (("git -C '" + source + "' rev-parse HEAD 2>/dev/null").c_str(), "r"))
        {
            char line[128] {};
            commit = std::fgets (line, sizeof (line), git) != nullptr ? line : "";
            ::pclose (git);
        }

        // Guards the conversion below, which would throw on text that is not hexadecimal. The
        // newline is allowed because fgets keeps it.
        if (commit.size() < 8 || commit.find_first_not_of ("0123456789abcdef\n") != std::string::npos)
            commit = "00000000";

        // The first eight hex digits, reduced to below a million: "000f4241" is 1000001 and gives
        // seed 1.
        options.seed = (long long) (std::stoull (commit.substr (0, 8), nullptr, 16) % 1000000);
        options.seedOrigin = " (from commit " + commit.substr (0, std::min<size_t> (12, commit.find ('\n'))) + ")";
    }

    options.indices = caseIndices (optionValue (argc, argv, "--only"), optionValue (argc, argv, "--only-file"),
                                   std::atoi (optionValue (argc, argv, "--cases", "100").c_str()));
    options.parallel = std::max (1, std::atoi (optionValue (argc, argv, "--parallel", "2").c_str()));
    options.timeoutSeconds = std::atoi (optionValue (argc, argv, "--timeout-seconds", "10").c_str());
    // Given in MB and kept in KB, to match the peak figures: 400 becomes 409600.
    options.budgetKb = std::atol (optionValue (argc, argv, "--rss-budget-mb", "400").c_str()) * 1024;
    const auto* tmp = std::getenv ("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    options.work = optionValue (argc, argv, "--work", std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + workName);
    return options;
}

} // namespace vexa::hostcheck
