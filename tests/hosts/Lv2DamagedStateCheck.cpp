// Feeds damaged state to the built LV2 bundle through lilv, a real LV2 host
// library: straight through the plug-in's state interface (the value a host
// kept for it, damaged), and as damaged lilv state files. Each case runs in a
// child process of its own, so a crash or a hang is seen as such.
//   vexa_lv2_host --damaged-state <bundle.lv2>
//   vexa_lv2_host --damaged-state-case <bundle.lv2> value|file <case>   (the child's side)
// The same host reads what LV2 hosts see of the bundle (Lv2HostViewCheck.h).

#include "CaseChildren.h"
#include "DamagedStateCases.h"
#include "FrameworkBase64.h"
#include "Lv2HostViewCheck.h"
#include "Lv2TestHost.h"

#include <lv2/atom/atom.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexa::hostcheck;

namespace
{
    constexpr int parallelChildren = 4;
    // A case needs about two seconds of processor time; on a starved machine
    // (the whole suite beside it, an X display to open) one took over 20 s of
    // wall time, so 30 s called slow cases hung. A true hang still ends here.
    constexpr auto childTimeout = std::chrono::seconds (120);

    // An empty TMPDIR counts as unset; otherwise the run's folder would land in the root
    // directory.
    std::string temporaryFolder()
    {
        const auto* tmp = std::getenv ("TMPDIR");
        return tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
    }

    // The state text the plug-in keeps, without the terminating zero of its string atom.
    std::string stateTextOf (const Lv2TestHost::Property& property)
    {
        auto text = textOf (property.value);

        // Drops one zero at most. Any further zero stays in the text, and fromFrameworkBase64 then
        // refuses it.
        if (! text.empty() && text.back() == 0)
            text.pop_back();

        return text;
    }

    // Why a saved state is not one the plug-in's own reader accepts, or empty.
    std::string stateProblem (const Lv2TestHost& host, const std::optional<Lv2TestHost::Property>& saved)
    {
        // The order matters: the later checks dereference the property, and stateTextOf would hide
        // a missing terminator, so that is tested on the raw value first.
        if (! saved.has_value())
            return "the plug-in saved no state, or more than one property";

        if (host.uriOf (saved->type) != LV2_ATOM__String)
            return "the state is not a string but " + host.uriOf (saved->type);

        if (saved->value.empty() || saved->value.back() != 0)
            return "the state string has no terminating zero";

        // The decoded bytes are thrown away; only whether the text decodes counts here.
        Bytes chunk;

        if (! fromFrameworkBase64 (stateTextOf (*saved), chunk))
            return "the state string is not the framework's text form: " + stateTextOf (*saved).substr (0, 60);

        return {};
    }

    //==============================================================================
    int runOneCase (const std::string& bundle, const std::string& kind, const std::string& casePath)
    {
        // The child's side of one case: start the plug-in, apply the damage, then require finite
        // audio and a valid saved state that restores to itself. Exit code 3 means the plug-in
        // failed before any damage was applied, 1 that it failed a check afterwards. The parent
        // counts both as failures, and the log tells them apart.
        Lv2TestHost host (bundle);

        if (! host.error().empty() || ! host.runBlocks (5))
        {
            std::cout << "FAIL before the damaged state: " << host.error() << std::endl;
            return 3;
        }

        const auto original = host.saveState();

        if (! original.has_value())
        {
            std::cout << "FAIL the plug-in saves no state" << std::endl;
            return 3;
        }

        // The freshly saved property goes along with the damaged bytes, so only the value is
        // wrong. Any kind other than "value" is treated as a state file.
        if (kind == "value")
        {
            const auto damaged = readFile (casePath);
            const auto status = host.restoreState (*original, damaged);
            // The status is printed but not judged: refusing damaged state is as acceptable as
            // taking it, as long as the checks below hold.
            std::cout << "restored a damaged state value of " << damaged.size() << " bytes: status " << status << std::endl;
        }
        else
        {
            const auto restored = host.restoreStateFile (casePath);
            std::cout << (restored ? "restored a damaged state file" : "lilv refused the damaged state file") << std::endl;
        }

        if (! host.runBlocks (20))
        {
            std::cout << "FAIL renders non-finite audio after the damaged state" << std::endl;
            return 1;
        }

        // Whatever the plug-in made of the damage, what it saves next must be well formed, or the
        // damage would spread into the user's next session.
        const auto saved = host.saveState();
        const auto problem = stateProblem (host, saved);

        if (! problem.empty())
        {
            std::cout << "FAIL the state saved afterwards is damaged: " << problem << std::endl;
            return 1;
        }

        // The round trip passes the text without its terminating zero, the same form in which
        // damagedValues supplies its cases. The comparison below covers the whole saved value,
        // terminator included.
        host.restoreState (*saved, bytesOf (stateTextOf (*saved)));
        const auto again = host.saveState();

        if (! again.has_value() || again->value != saved->value)
        {
            std::cout << "FAIL the state saved afterwards does not restore to itself" << std::endl;
            return 1;
        }

        if (! host.runBlocks (5))
        {
            std::cout << "FAIL renders non-finite audio after restoring its own state" << std::endl;
            return 1;
        }

        std::cout << "case passed: saved a valid state of " << saved->value.size() << " bytes" << std::endl;
        return 0;
    }

    //==============================================================================
    struct Lv2Case
    {
        std::string kind; // "value" or "file"
        DamagedState state;
    };

    // Damages the state at two levels: the text itself, which tests how the text form is read, and
    // the bytes inside it, encoded again so that they get past that reading to the processor's own
    // parser.
    std::vector<Lv2Case> damagedValues (const std::string& text)
    {
        // The fixed seed repeats the same cases for the same state text. Adding, removing or
        // reordering the calls that draw from `damage` changes the random cases after that point.
        DamagedStateCases damage (20261217u);
        std::vector<Lv2Case> cases;

        const auto add = [&cases] (const std::string& prefix, std::vector<DamagedState> more)
        {
            for (auto& m : more)
                cases.push_back ({ "value", { prefix + m.name, std::move (m.bytes) } });
        };

        const auto value = bytesOf (text);
        // The undamaged value is a control: if it fails too, the damage is not the cause.
        add ("state value: ", { { "undamaged", value } });
        add ("state value: ", damage.randomBytes ({ 0, 1, 2, 3, 8, 31, 100, 1000, 65536 }, 1));
        add ("state value: ", DamagedStateCases::truncations (value, 100));
        add ("state value: ", damage.bitFlips (value, 200));

        const auto payload = text.substr (text.find ('.') + 1);

        for (const auto& prefix : damagedSizePrefixes)
        {
            add ("state value: ", { { std::string ("size written as \"") + prefix + "\"", bytesOf (prefix + payload) } });
            // Four characters hold exactly three bytes, so after " 3." only the leading blank is
            // wrong, and a reader that skips blanks finds a consistent text. The variant above
            // keeps the full payload, which puts a wrong size in front of plenty of data.
            add ("state value: ", { { std::string ("size written as \"") + prefix + "\" + 4 characters", bytesOf (std::string (prefix) + "AbC+") } });
        }

        // Damage to the processor's own bytes, in an intact text form.
        Bytes chunk;
        fromFrameworkBase64 (text, chunk);
        // Sizes start at 1 because the truncations below already include an empty chunk, which is
        // encoded as "0.".
        std::vector<DamagedState> chunks = damage.randomBytes ({ 1, 7, 8, 64, 1000, 65536 }, 1);
        auto cut = DamagedStateCases::truncations (chunk, 60);
        auto flipped = damage.bitFlips (chunk, 100);
        chunks.insert (chunks.end(), cut.begin(), cut.end());
        chunks.insert (chunks.end(), flipped.begin(), flipped.end());

        for (auto& c : chunks)
            cases.push_back ({ "value", { "processor chunk: " + c.name, bytesOf (toFrameworkBase64 (c.bytes)) } });

        return cases;
    }

    // Same idea for the file lilv wrote: damage anywhere in it, then damage aimed at the state
    // string inside an otherwise intact file.
    std::vector<Lv2Case> damagedFiles (const std::string& fileText, const std::string& stateText)
    {
        DamagedStateCases damage (20261218u);
        std::vector<Lv2Case> cases;

        const auto add = [&cases] (std::vector<DamagedState> more)
        {
            for (auto& m : more)
                cases.push_back ({ "file", { "state file: " + m.name, std::move (m.bytes) } });
        };

        const auto file = bytesOf (fileText);
        add ({ { "undamaged", file } });
        add (damage.randomBytes ({ 0, 10, 1000 }, 1));
        add (DamagedStateCases::truncations (file, 40));
        add (damage.bitFlips (file, 100));

        // The quotes make this match the complete string, not a stretch of a longer one; `at + 1`
        // below then steps over the opening quote, so both quotes survive the replacement.
        const auto at = fileText.find ("\"" + stateText + "\"");

        if (at != std::string::npos)
        {
            for (const auto& prefix : damagedSizePrefixes)
            {
                auto text = fileText;
                text.replace (at + 1, stateText.size(), std::string (prefix) + "AbC+");
                add ({ { std::string ("state string's size written as \"") + prefix + "\"", bytesOf (text) } });
            }
        }

        return cases;
    }

    // The parent's side: takes one good state from the plug-in, writes every damaged variant to
    // its own file, runs a child for each and sums up how they ended. The parent never restores
    // damaged state itself, so a crash in the plug-in costs one case and not the run.
    int runAllCases (const std::string& bundle)
    {
        // The process id keeps runs side by side apart. The case files are not removed here, so a
        // failing one can be given to --damaged-state-case again.
        const auto folder = temporaryFolder() + "/lv2-damaged-state-" + std::to_string (::getpid());
        ::mkdir (folder.c_str(), 0700);

        // Declared outside the block because the texts must outlive the host, which is destroyed
        // before the children start.
        std::string text, fileText;
        {
            Lv2TestHost host (bundle);

            if (! host.error().empty() || ! host.runBlocks (5))
            {
                std::cout << "FAIL " << host.error() << std::endl;
                return 1;
            }

            const auto saved = host.saveState();
            const auto problem = stateProblem (host, saved);

            if (! problem.empty())
            {
                std::cout << "FAIL the plug-in's own state: " << problem << std::endl;
                return 1;
            }

            text = stateTextOf (*saved);
            const auto stateFile = host.saveStateFile (folder + "/real-state");

            if (stateFile.empty())
            {
                std::cout << "FAIL lilv cannot save the plug-in's state to a file" << std::endl;
                return 1;
            }

            fileText = textOf (readFile (stateFile));
        }

        // Without this check damagedFiles would quietly leave out its size prefix cases when the
        // string is not found word for word.
        if (fileText.find ("\"" + text + "\"") == std::string::npos)
        {
            std::cout << "FAIL the state file does not hold the state string:\n" << fileText << std::endl;
            return 1;
        }

        std::cout << "the plug-in's state string has " << text.size() << " characters; lilv's state file "
                  << fileText.size() << " bytes" << std::endl;

        auto cases = damagedValues (text);
        auto files = damagedFiles (fileText, text);
        cases.insert (cases.end(), files.begin(), files.end());

        std::vector<ChildCommand> commands;

        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            // Separate folders give each child its own HOME, so cases running at the same time
            // cannot disturb each other's settings.
            const auto caseFolder = folder + "/case-" + std::to_string (i);
            ::mkdir (caseFolder.c_str(), 0700);
            const auto casePath = caseFolder + (cases[i].kind == "file" ? "/state.ttl" : "/value.txt");
            writeFile (casePath, cases[i].state.bytes);
            // Together with the program these make the five arguments that main expects for a
            // single case.
            commands.push_back ({ { currentExecutable(), "--damaged-state-case", bundle, cases[i].kind, casePath },
                                  caseFolder + "/home" });
        }

        const auto started = std::chrono::steady_clock::now();
        const auto outcomes = runChildren (commands, parallelChildren, childTimeout, folder + "/logs");
        int crashed = 0, hung = 0, failed = 0;

        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            // Outcomes are matched to cases by index, so `commands` must keep the order of
            // `cases`, one command for each.
            const auto& outcome = outcomes[i];

            if (outcome.passed())
                continue;

            // Passed children were skipped above, so `exited` here means a nonzero exit code. Each
            // remaining outcome raises exactly one of the three counts, so their sum is zero only
            // when every case passed.
            crashed += outcome.kind == ChildOutcome::Kind::crashed ? 1 : 0;
            hung += outcome.kind == ChildOutcome::Kind::hung ? 1 : 0;
            failed += outcome.kind == ChildOutcome::Kind::exited || outcome.kind == ChildOutcome::Kind::notStarted ? 1 : 0;
            std::cout << "FAIL " << cases[i].state.name << " (" << cases[i].state.bytes.size() << " bytes): "
                      << outcome.describe() << "\n" << lastLines (outcome.log, 6);
        }

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        std::cout << cases.size() << " damaged LV2 states, each in its own host process, in " << (int) seconds << " s: "
                  << crashed << " crashed, " << hung << " hung, " << failed << " failed a check" << std::endl;
        return crashed + hung + failed == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    // As DAWs do: a write to a socket or pipe whose reader has gone (the
    // framework's own message queue while it shuts down) is an error to
    // handle, not the end of the host.
    std::signal (SIGPIPE, SIG_IGN);

    const std::string mode (argc > 1 ? argv[1] : "");

    if (mode == "--damaged-state" && argc == 3)
        return runAllCases (argv[2]);

    if (mode == "--damaged-state-case" && argc == 5)
        return runOneCase (argv[2], argv[3], argv[4]);

    // An empty result means the mode is not one of the host view's either, and control falls
    // through to the usage text and exit code 2.
    if (argc == 3)
        if (const auto result = vexa::hostcheck::runLv2HostViewCheck (mode, argv[2]); result.has_value())
            return *result;

    std::cerr << "usage: vexa_lv2_host --damaged-state|--metadata|--values|--unpatched-faults <bundle.lv2>" << std::endl;
    return 2;
}
