#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vexa::hostcheck
{

// How one child process ended.
struct ChildOutcome
{
    enum class Kind { exited, crashed, hung, notStarted };

    Kind kind = Kind::notStarted;
    int exitCode = -1;   // exited
    int signal = 0;      // crashed
    double seconds = 0.0;
    long peakRssKb = 0;  // the child's largest resident size
    std::string log;     // what the child wrote to stdout and stderr

    bool passed() const { return kind == Kind::exited && exitCode == 0; }
    // The child's own peak, as it printed it (" rss=<kB>"), else peakRssKb.
    long ownPeakRssKb() const;
    std::string describe() const;
};

struct ChildCommand
{
    std::vector<std::string> arguments; // program first
    std::string home;                   // the child's own HOME (created if missing)
};

// Runs every command as a child process, at most `parallel` at a time; a child
// still running after `timeout` counts as hung and is killed. Each child's
// output goes to its own file in `logFolder`.
std::vector<ChildOutcome> runChildren (const std::vector<ChildCommand>& commands, int parallel,
                                       std::chrono::milliseconds timeout, const std::string& logFolder);

// This program's own path, to start it again as a child.
std::string currentExecutable();

// The last `maxLines` lines of a text, indented for a report.
std::string lastLines (const std::string& text, int maxLines);

// The number after " key=" in a child's output; NaN when there is none.
double valueAfter (const std::string& log, const std::string& key);
// This process's largest resident size so far, in KB (0 when unreadable).
long peakResidentKb();
// The value after an option; the last of a repeated option wins, so a
// script's defaults can be overridden.
std::string optionValue (int argc, char** argv, const std::string& name, const std::string& fallback = {});
// Case numbers: those of a comma list, those of a list file (numbers
// separated by blanks or commas, "#" lines ignored) and 0 to count - 1,
// sorted, each once.
std::vector<int> caseIndices (const std::string& list, const std::string& listFile, int count);

// The options every seeded run of cases shares:
//   --seed S | --seed random | --seed-from-commit DIR   (a new seed per commit, the same for every run of it)
//   --cases N [--only i,j,...] [--only-file F] [--parallel P] [--timeout-seconds T] [--rss-budget-mb M] [--work DIR]
struct RunOptions
{
    long long seed = 47;
    std::string seedOrigin; // " (from commit 0123456789ab)", or empty
    std::vector<int> indices;
    int parallel = 2;
    int timeoutSeconds = 10;
    long budgetKb = 400 * 1024;
    std::string work; // default: $TMPDIR (or /tmp) / workName
};

RunOptions runOptions (int argc, char** argv, const std::string& workName);

} // namespace vexa::hostcheck
