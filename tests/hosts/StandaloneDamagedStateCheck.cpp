// Starts the built Standalone with a damaged settings file (where it keeps the
// plug-in's state between runs) on the X display it is given (Xvfb in the
// tests). It must come up, close when asked as a window manager asks, and save
// valid state on the way out. Each case runs in a child process of its own.
// The cases damage the settings file a first run saves here, and a fixed one
// kept beside this check, so every machine tries the same ones too. Ended by
// SIGTERM or SIGINT instead, it must quit just as cleanly, and a second start
// must find what the first left.
//   vexa_standalone_host --damaged-settings <standalone> <fixed settings file>
//   vexa_standalone_host --quit-on-signals <standalone>
//   vexa_standalone_host --settings-case <standalone> <settings file>   (the child's side)
//   vexa_standalone_host --quit-on-signals <standalone>

#include "CaseChildren.h"
#include "DamagedStateCases.h"
#include "FrameworkBase64.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <ftw.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a real desktop app from start to exit and judges the settings it leaves behind.
// runStandalone spawns the app, finds its window by process id and ends it with a close message or
// a signal; settingsProblem then judges the saved file. The damage mode takes a settings file from
// one clean run, derives many damaged ones from it and from the fixed file, and starts this
// program again for each in its settings-case mode. The signal mode runs the app twice on one home
// folder. Results travel through files, so settings must be written before the app starts and read
// after it has exited.
extern char** environ;

using namespace vexa::hostcheck;
using Clock = std::chrono::steady_clock;

namespace
{
    constexpr const char* settingsName = "Vexa Tonalith.settings";
    constexpr auto comeUpTimeout = std::chrono::seconds (20);
    constexpr auto quitTimeout = std::chrono::seconds (15);
    constexpr int parallelChildren = 4;
    // A child must outlast the waits inside runStandalone, or it would be stopped before it can
    // print its own reason: 20 s to come up and about 15 s to quit make some 35 s, well within the
    // 60 s allowed below.
    constexpr auto childTimeout = std::chrono::seconds (60);

    // A std::string must not be built from a null pointer, so an unset HOME becomes an empty
    // string here.
    std::string homeFolder()
    {
        const auto* home = std::getenv ("HOME");
        return home != nullptr ? home : "";
    }

    std::string temporaryFolder()
    {
        const auto* tmp = std::getenv ("TMPDIR");
        // A TMPDIR that is set but empty counts as unset; otherwise the case folders would be made
        // directly under the root folder.
        return tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
    }

    // The value of one setting in the framework's settings file, or nothing.
    std::optional<std::string> settingValue (const std::string& settings, const std::string& name)
    {
        // A plain text search, not an XML parse: with name="windowX" val="137" the key ends just
        // after the second opening quote, and the result is 137. It needs exactly this attribute
        // order and spacing, and the first match wins.
        const auto key = "name=\"" + name + "\" val=\"";
        const auto at = settings.find (key);

        if (at == std::string::npos)
            return std::nullopt;

        const auto start = at + key.size();
        const auto end = settings.find ('"', start);
        // Quotes inside a value are written as &quot; in XML, so the next plain quote ends the
        // value. The text comes back still escaped. A value with no closing quote, as in a file
        // cut short, counts as not there.
        return end == std::string::npos ? std::nullopt : std::optional<std::string> (settings.substr (start, end - start));
    }

    //==============================================================================
    // The app's top-level windows on the display, found by the process id the
    // framework puts on each of them.
    class AppWindows
    {
    public:
        // Must be built before the app is spawned, and kept until it has ended: an X server may
        // reset when its last client leaves, and the atoms made here would go with it. The error
        // handler is one for the whole process; Xlib's default one would end this check on the
        // first BadWindow.
        AppWindows() : display (XOpenDisplay (nullptr))
        {
            // The framework only takes part in the close protocol when its atoms
            // already exist as it starts; on a bare X server nothing made them yet.
            // Other apps' windows come and go while we look: their errors are not ours.
            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

            if (display != nullptr)
                for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
                    XInternAtom (display, name, False);
        }
        ~AppWindows() { if (display != nullptr) XCloseDisplay (display); }
        AppWindows (const AppWindows&) = delete;
        AppWindows& operator= (const AppWindows&) = delete;

        bool isOpen() const { return display != nullptr; }

        // Gives the first visible window that carries this process id, or 0 when there is none yet
        // or the query fails, so callers simply ask again. Only direct children of the root are
        // looked at, which is where an app's windows are when no window manager puts them into
        // frames.
        Window findViewable (pid_t pid)
        {
            const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            Window found = 0;

            if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
                return 0;

            for (unsigned int i = 0; i < count && found == 0; ++i)
            {
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;

                if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                        &items, &after, &data) == Success && data != nullptr)
                {
                    // Xlib hands back format 32 data as an array of longs, even where a long has
                    // 64 bits, so the id is read as an unsigned long and only then narrowed to
                    // pid_t.
                    const auto windowPid = (pid_t) *reinterpret_cast<unsigned long*> (data);
                    XFree (data);
                    XWindowAttributes attributes {};

                    // The window may have gone since the tree was read, in which case the
                    // attributes call gives 0 and it is passed over. IsViewable also asks that the
                    // window is mapped, so one that was created but not yet shown does not count
                    // as having come up.
                    if (windowPid == pid && XGetWindowAttributes (display, children[i], &attributes) != 0
                        && attributes.map_state == IsViewable)
                        found = children[i];
                }
            }

            if (children != nullptr)
                XFree (children);

            return found;
        }

        // What a window manager sends when the user closes a window.
        void askToClose (Window window)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            // With WM_PROTOCOLS messages the first long names the protocol and the second holds
            // the time. The app gets a request it can act on, so its normal way out runs, saving
            // included; destroying the window from here would skip that.
            event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent (display, window, False, NoEventMask, &event);
            // Xlib buffers requests, and the caller next waits on the process without touching the
            // display. Without the flush the message could stay in this process for that whole
            // wait.
            XFlush (display);
        }

    private:
        Display* display;
    };

    // Starts the Standalone, waits for its window, closes it the polite way (or
    // sends it `quitSignal`) and waits for the process to end. Returns why it
    // failed, or empty.
    std::string runStandalone (const std::string& app, int quitSignal = 0)
    {
        // Opened ahead of the spawn so that the window manager atoms exist when the app looks for
        // them.
        AppWindows windows;

        if (! windows.isOpen())
            return "no X display (run under Xvfb)";

        std::vector<std::string> arguments { app };
        // The argument list must end with a null pointer. The first entry points into the string
        // held by `arguments`, which therefore has to live until the spawn call returns.
        std::vector<char*> argv { arguments[0].data(), nullptr };
        pid_t pid = 0;

        // The child gets this process's environment as it is: HOME decides where it keeps its
        // settings, DISPLAY which server it opens, and what main sets reaches it too.
        if (posix_spawn (&pid, app.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return "the Standalone could not be started";

        // Polls every 20 ms, since waitpid has no timeout of its own. True means the process has
        // been reaped and `status` is filled in; its id may then be reused by the system, so
        // nothing may signal or wait for it afterwards.
        const auto waitForExit = [pid] (std::chrono::milliseconds timeout, int& status)
        {
            for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline;)
            {
                if (::waitpid (pid, &status, WNOHANG) == pid)
                    return true;

                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }

            return false;
        };

        int status = 0;
        Window window = 0;

        for (const auto deadline = Clock::now() + comeUpTimeout; window == 0 && Clock::now() < deadline;)
        {
            // Checked before looking for the window, so an app that dies early is reported at once
            // with its signal or exit code instead of after the full 20 s. This call reaps it, so
            // returning straight away leaves nothing to clean up.
            if (::waitpid (pid, &status, WNOHANG) == pid)
                return WIFSIGNALED (status) ? "the Standalone crashed while starting (signal " + std::to_string (WTERMSIG (status)) + ")"
                                            : "the Standalone quit while starting (exit " + std::to_string (WEXITSTATUS (status)) + ")";

            window = windows.findViewable (pid);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        // The kill cannot be caught, so the blocking waitpid after it ends soon and leaves no
        // zombie behind. The same pair ends the app further down when it will not quit.
        if (window == 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            return "the Standalone did not come up within " + std::to_string (comeUpTimeout.count()) + " s";
        }

        std::cout << "the Standalone came up" << std::endl;

        // A window that has just appeared may not listen yet: ask again each second.
        bool quit = false;

        if (quitSignal != 0)
        {
            // Once only: a session ending or a Ctrl+C sends one signal.
            ::kill (pid, quitSignal);
            quit = waitForExit (quitTimeout, status);
        }

        for (const auto deadline = Clock::now() + quitTimeout; ! quit && Clock::now() < deadline;)
        {
            // Looked up anew in each round, because the earlier window may have been closed or
            // replaced. When none is visible the app may be busy shutting down, and the round only
            // waits another second for its exit.
            if (const auto current = windows.findViewable (pid); current != 0)
                windows.askToClose (current);

            quit = waitForExit (std::chrono::seconds (1), status);
        }

        if (! quit)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            return "the Standalone did not quit when its window was closed";
        }

        // The exit code has a meaning only when the process ended by itself, so death by a signal
        // is ruled out first. A requested SIGTERM or SIGINT that kills the app outright is a
        // failure here too: the app has to handle it and leave with 0.
        if (WIFSIGNALED (status))
            return "the Standalone crashed while quitting (signal " + std::to_string (WTERMSIG (status)) + ")";

        if (WEXITSTATUS (status) != 0)
            return "the Standalone quit with " + std::to_string (WEXITSTATUS (status));

        return {};
    }

    // Walks the text one character at a time, with the lead byte telling how many bytes follow.
    // For C3 A9, `extra` is 1, A9 & C0 gives 80, and the index moves on by 2. An empty text
    // passes.
    bool isUtf8 (const std::string& text)
    {
        for (std::size_t i = 0; i < text.size();)
        {
            const auto lead = (unsigned char) text[i];
            // C0 and C1 could only start overlong two-byte forms, and F5 and above would lie
            // beyond the last Unicode code point. They get 99, the mark for a byte that cannot
            // start a character, as do stray continuation bytes.
            const std::size_t extra = lead < 0x80 ? 0 : (lead >= 0xc2 && lead < 0xe0) ? 1
                                                    : (lead >= 0xe0 && lead < 0xf0)   ? 2
                                                    : (lead >= 0xf0 && lead < 0xf5)   ? 3
                                                                                      : 99;

            // Keeps the loop below inside the text: a lone C3 at the end has i + 1 equal to the
            // size and is refused before the missing byte is read.
            if (extra == 99 || i + extra >= text.size())
                return false;

            for (std::size_t k = 1; k <= extra; ++k)
                if (((unsigned char) text[i + k] & 0xc0) != 0x80)
                    return false;

            i += extra + 1;
        }

        return true;
    }

    // Why the settings the Standalone saved are not valid, or empty.
    std::string settingsProblem (const std::string& settings)
    {
        if (settings.find ("<PROPERTIES>") == std::string::npos)
            return "the settings file is not the framework's settings";

        if (! isUtf8 (settings))
            return "the settings file is not UTF-8";

        // The checks go from the whole file to the single value, so the reason given is the
        // broadest one that applies. The decoded bytes are dropped; only whether the text decodes
        // matters here.
        const auto state = settingValue (settings, "filterState");

        if (! state.has_value())
            return "the settings hold no plug-in state";

        Bytes chunk;

        if (! fromFrameworkBase64 (*state, chunk))
            return "the saved plug-in state is not the framework's text form: " + state->substr (0, 60);

        return {};
    }

    //==============================================================================
    int runOneCase (const std::string& app, const std::string& casePath)
    {
        // mkdir makes one level only, so the home folder itself must already be there. Its result
        // is not looked at because an existing .config is just as good.
        const auto config = homeFolder() + "/.config";
        ::mkdir (config.c_str(), 0700);
        writeFile (config + "/" + settingsName, readFile (casePath));

        if (const auto problem = runStandalone (app); ! problem.empty())
        {
            std::cout << "FAIL " << problem << std::endl;
            return 1;
        }

        const auto settings = textOf (readFile (config + "/" + settingsName));

        if (const auto problem = settingsProblem (settings); ! problem.empty())
        {
            std::cout << "FAIL " << problem << "\n" << settings << std::endl;
            return 1;
        }

        std::cout << "case passed: the Standalone came up, quit and saved valid state" << std::endl;
        return 0;
    }

    // The SQLite databases in the home folder, and their write-ahead files.
    struct DatabaseFiles
    {
        std::vector<std::string> databases, writeAhead;
    };

    DatabaseFiles databaseFiles()
    {
        // nftw takes a plain function pointer with no room for a context, so its callback cannot
        // capture anything and reaches the lists through this static. It is emptied first, or the
        // second signal's check would still see the files found after the first. Not for use from
        // two threads at once.
        static DatabaseFiles found;
        found = {};
        ::nftw (
            homeFolder().c_str(),
            [] (const char* path, const struct stat*, int type, struct FTW*)
            {
                const std::string name (path);

                const auto endsWith = [&name] (const char* suffix)
                {
                    return name.size() > std::strlen (suffix)
                           && name.compare (name.size() - std::strlen (suffix), std::string::npos, suffix) == 0;
                };

                if (type == FTW_F && endsWith (".db3"))
                    found.databases.push_back (name);

                // SQLite removes the -wal and -shm files when the last connection closes properly,
                // and by default deletes the -journal file as a transaction ends. One that is
                // still there after the exit shows a database that was not closed.
                for (const auto* suffix : { "-wal", "-shm", "-journal" })
                    if (type == FTW_F && endsWith (suffix))
                        found.writeAhead.push_back (name);

                // Zero tells nftw to go on; another value would end the walk at this file.
                // FTW_PHYS keeps it from following symbolic links, so it cannot leave the home
                // folder or go round in a loop.
                return 0;
            },
            16, FTW_PHYS);
        return found;
    }

    // Ended by each signal in turn, the Standalone saves its settings and
    // closes its database; the next start finds what the last one left.
    int quitOnSignals (const std::string& app)
    {
        const auto settingsPath = homeFolder() + "/.config/" + settingsName;
        // Empty during the first pass, which has no earlier position to compare with. After that
        // it holds the position written into the file for the next run to find.
        std::string moved;

        for (const auto quitSignal : { SIGTERM, SIGINT })
        {
            const auto name = std::string (quitSignal == SIGTERM ? "SIGTERM" : "SIGINT");

            if (const auto problem = runStandalone (app, quitSignal); ! problem.empty())
            {
                std::cout << "FAIL ended by " << name << ": " << problem << std::endl;
                return 1;
            }

            const auto settings = textOf (readFile (settingsPath));

            if (const auto problem = settingsProblem (settings); ! problem.empty())
            {
                std::cout << "FAIL ended by " << name << ": " << problem << "\n"
                          << settings << std::endl;
                return 1;
            }

            const auto files = databaseFiles();

            // Without this, a run that made no database would pass the write-ahead check below
            // with nothing to look at.
            if (files.databases.empty())
            {
                std::cout << "FAIL ended by " << name << ", no library database was found" << std::endl;
                return 1;
            }

            if (! files.writeAhead.empty())
            {
                std::cout << "FAIL ended by " << name << ", the database was left open: " << files.writeAhead.front() << std::endl;
                return 1;
            }

            // Compares the setting as saved on exit with the one planted before the start. Pass
            // one plants 137; if the app ignored it at start-up, pass two would save some other
            // position and fail here.
            if (! moved.empty() && settingValue (settings, "windowX") != std::optional<std::string> (moved))
            {
                std::cout << "FAIL the second start did not find the window where the first left it:\n"
                          << settings << std::endl;
                return 1;
            }

            std::cout << "ended by " << name << ": exit 0, settings saved, no write-ahead files" << std::endl;

            // Move the window in the saved settings: the next run must keep it there.
            moved = "137";
            auto text = settings;
            const auto key = std::string ("name=\"windowX\" val=\"");
            const auto at = text.find (key);

            if (at == std::string::npos)
            {
                std::cout << "FAIL the settings hold no window position\n"
                          << settings << std::endl;
                return 1;
            }

            // Replaces only what stands between the quotes: for val="40" the closing quote is 2
            // characters past the key's end, so 2 characters give way to 137. The rest of the file
            // stays byte for byte as the app saved it.
            text.replace (at + key.size(), text.find ('"', at + key.size()) - at - key.size(), moved);
            writeFile (settingsPath, bytesOf (text));
        }

        std::cout << "the Standalone quits cleanly on SIGTERM and SIGINT" << std::endl;
        return 0;
    }

    std::vector<DamagedState> damagedSettings (const std::string& settings)
    {
        // A fixed seed, so that a failing case can be made again from the same settings file. The
        // undamaged file goes in first as a control: if it fails too, the damage is not the cause.
        DamagedStateCases damage (20261219u);
        std::vector<DamagedState> cases { { "undamaged", bytesOf (settings) } };

        const auto add = [&cases] (std::vector<DamagedState> more)
        {
            cases.insert (cases.end(), std::make_move_iterator (more.begin()), std::make_move_iterator (more.end()));
        };

        add (damage.randomBytes ({ 0, 20, 2000 }, 1));
        add (DamagedStateCases::truncations (bytesOf (settings), 24));
        add (damage.bitFlips (bytesOf (settings), 48));

        // Puts one bad value into an otherwise intact file, so the app reads past the file format
        // and meets the value itself. The value goes in unescaped, so callers must escape quotes
        // and angle brackets. When the setting is not in the file, the text stays as it was.
        const auto replaced = [&settings] (const std::string& name, const std::string& value)
        {
            const auto key = "name=\"" + name + "\" val=\"";
            auto text = settings;
            const auto at = text.find (key);

            if (at != std::string::npos)
                text.replace (at + key.size(), text.find ('"', at + key.size()) - at - key.size(), value);

            return DamagedState { "\"" + name + "\" set to \"" + value + "\"", bytesOf (text) };
        };

        // The characters after the prefix are the same each time, so these cases differ only in
        // the prefix.
        for (const auto& prefix : damagedSizePrefixes)
            cases.push_back (replaced ("filterState", std::string (prefix) + "AbC+"));

        // The lowest 32-bit integer, a number too large for 32 bits, and a text that is no integer
        // at all, each tried for one coordinate at a time while the other keeps its saved value.
        for (const auto* value : { "-2147483648", "99999999999", "nan" })
        {
            cases.push_back (replaced ("windowX", value));
            cases.push_back (replaced ("windowY", value));
        }

        // This setting holds XML inside an XML attribute, hence the entities: a plain quote would
        // end the attribute early and damage the outer file instead. The first value is well
        // formed with an impossible rate and buffer size; the second breaks off inside the
        // element.
        cases.push_back (replaced ("audioSetup", "&lt;DEVICESETUP deviceType=&quot;ALSA&quot; audioOutputDeviceName=&quot;"
                                                 "nothing&quot; audioDeviceRate=&quot;-1&quot; audioDeviceBufferSize=&quot;"
                                                 "999999999&quot;/&gt;"));
        cases.push_back (replaced ("audioSetup", "&lt;DEVICESETUP"));
        return cases;
    }

    // Damage to a settings file that is the same on every machine.
    std::vector<DamagedState> damagedFixedSettings (const Bytes& fixed)
    {
        DamagedStateCases damage (20261220u);
        std::vector<DamagedState> cases { { "undamaged", fixed } };
        const auto add = [&cases] (std::vector<DamagedState> more)
        {
            cases.insert (cases.end(), std::make_move_iterator (more.begin()), std::make_move_iterator (more.end()));
        };

        add (damage.bitFlips (fixed, 48));
        add (DamagedStateCases::highBitFlips (fixed, 48));

        // Both groups have a case called "undamaged", and their lists are joined later; the prefix
        // tells in a failure line which file a case came from.
        for (auto& c : cases)
            c.name = "fixed settings, " + c.name;

        return cases;
    }

    int runAllCases (const std::string& app, const std::string& fixedSettings)
    {
        const auto fixed = readFile (fixedSettings);

        // Checked before anything is started: bit flips in a file that was already invalid would
        // say nothing about the damage.
        if (settingsProblem (textOf (fixed)).size() > 0)
        {
            std::cout << "FAIL the fixed settings file is not valid: " << fixedSettings << std::endl;
            return 1;
        }

        // A real settings file first: a run from nothing, closed by the user.
        if (const auto problem = runStandalone (app); ! problem.empty())
        {
            std::cout << "FAIL on a first run: " << problem << std::endl;
            return 1;
        }

        const auto settings = textOf (readFile (homeFolder() + "/.config/" + settingsName));

        if (const auto problem = settingsProblem (settings); ! problem.empty())
        {
            std::cout << "FAIL after a first run: " << problem << "\n" << settings << std::endl;
            return 1;
        }

        auto cases = damagedSettings (settings);
        auto fixedCases = damagedFixedSettings (fixed);
        cases.insert (cases.end(), std::make_move_iterator (fixedCases.begin()), std::make_move_iterator (fixedCases.end()));
        // The process id keeps two checks running at the same time from writing into each other's
        // folder.
        const auto folder = temporaryFolder() + "/standalone-damaged-settings-" + std::to_string (::getpid());
        ::mkdir (folder.c_str(), 0700);
        std::vector<ChildCommand> commands;

        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const auto casePath = folder + "/case-" + std::to_string (i) + ".settings";
            writeFile (casePath, cases[i].bytes);
            // Each case gets a home path of its own, because the children run side by side and all
            // write the same settings file name below their home.
            commands.push_back ({ { currentExecutable(), "--settings-case", app, casePath },
                                  folder + "/home-" + std::to_string (i) });
        }

        const auto started = Clock::now();
        const auto outcomes = runChildren (commands, parallelChildren, childTimeout, folder + "/logs");
        int failures = 0;

        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            // Outcomes are matched to cases by position alone, so `commands` must stay in the
            // order of `cases`, one for one.
            if (outcomes[i].passed())
                continue;

            ++failures;
            std::cout << "FAIL " << cases[i].name << ": " << outcomes[i].describe() << "\n"
                      << lastLines (outcomes[i].log, 6);
        }

        const auto seconds = std::chrono::duration<double> (Clock::now() - started).count();
        std::cout << cases.size() << " damaged settings files, each with its own Standalone, in " << (int) seconds
                  << " s: " << failures << " failed" << std::endl;
        return failures == 0 ? 0 : 1;
    }
}

// The mode counts only together with its exact number of arguments; anything else prints the usage
// and gives 2, while the modes give 0 for a pass and 1 for a failure. The environment is set
// before any mode runs, since spawned apps inherit it.
int main (int argc, char** argv)
{
    const std::string mode (argc > 1 ? argv[1] : "");

    // The Standalone must not start a sound server of its own.
    ::setenv ("JACK_NO_START_SERVER", "1", 1);

    if (mode == "--damaged-settings" && argc == 4)
        return runAllCases (argv[2], argv[3]);

    if (mode == "--settings-case" && argc == 4)
        return runOneCase (argv[2], argv[3]);

    if (mode == "--quit-on-signals" && argc == 3)
        return quitOnSignals (argv[2]);

    std::cerr << "usage: vexa_standalone_host --damaged-settings <standalone> <fixed settings file>" << std::endl;
    std::cerr << "       vexa_standalone_host --quit-on-signals <standalone>" << std::endl;
    return 2;
}
