#include "state/DataFolder.h"
#include "support/QuietXErrors.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // Points HOME and TMPDIR at a folder of this process's own, so no test sees
    // the user's data and parallel test processes never share files.
    std::string makePrivateHome()
    {
        const char* outerTmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (outerTmp != nullptr && *outerTmp != 0 ? outerTmp : "/tmp") + "/vexa-test-XXXXXX";

        if (mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("mkdtemp");
            std::exit (2);
        }

        const auto home = pattern + "/home";
        const auto tmp = pattern + "/tmp";
        std::filesystem::create_directories (home);
        std::filesystem::create_directories (tmp);

        setenv ("HOME", home.c_str(), 1);
        setenv ("TMPDIR", tmp.c_str(), 1);

        for (const char* xdg : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
            unsetenv (xdg);

        // No test reaches the user's session bus, so never their keyring:
        // the secret-store tests start a private bus of their own.
        unsetenv ("DBUS_SESSION_BUS_ADDRESS");

        // The maker's web services are never reached: a test that does not
        // point them at its own server finds a closed port on 127.0.0.1.
        for (const char* host : { "VEXA_STORE_HOST", "VEXA_STORE_API_HOST", "VEXA_OBJECT_STORE_HOST",
                                  "VEXA_SOFTWARE_SITE", "VEXA_ANALYTICS_HOST", "VEXA_GEO_HOST" })
            setenv (host, "http://127.0.0.1:9", 1);

        // Processors made by tests check on a port of this process's own, so
        // parallel test processes (and whatever holds the product's port) never
        // refuse each other.
        setenv ("VEXA_INSTANCE_PORT", "0", 1);

        return pattern;
    }

    // An instance a test starts opens the database at its default place, the
    // data folder this process's tests share; what a test left there goes
    // with it, so each test starts with no database there, as it does alone.
    struct DataFolderDatabaseCleanup : ::testing::EmptyTestEventListener
    {
        void OnTestEnd (const ::testing::TestInfo&) override
        {
            // Not getDataFolder(): that makes the folder, which a test may want missing.
            const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                    .getChildFile (vexa::dataFolder::folderName);

            for (const char* suffix : { "", "-wal", "-shm", "-journal", "-index", "-index.part" })
                folder.getChildFile (juce::String (vexa::dataFolder::databaseFileName) + suffix).deleteFile();
        }
    };

    // The tests that put windows on the display and count their paints or
    // hold the keyboard focus get an X server of their own: on the one the
    // suite shares, any window another test process maps (the product's own
    // menus, call-outs and windows) takes the focus, or uncovers and so
    // redraws what lies under it. Dies with this process. Started before any
    // other static object, as some tests connect to the display from theirs.
    struct PrivateDisplay
    {
        pid_t server = -1;
        bool started = true;

        PrivateDisplay()
        {
            if (std::getenv ("VEXA_PRIVATE_DISPLAY") != nullptr)
                started = start();
        }

        bool start()
        {
            int ready[2];
            if (pipe (ready) != 0)
                return false;
            server = fork();
            if (server == 0)
            {
                prctl (PR_SET_PDEATHSIG, SIGTERM);
                close (ready[0]);
                const int quiet = open ("/dev/null", O_RDWR);
                dup2 (quiet, 0);
                dup2 (quiet, 1);
                dup2 (quiet, 2);
                const auto fd = std::to_string (ready[1]);
                execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                        (char*) nullptr);
                _exit (127);
            }
            close (ready[1]);
            if (server < 0)
            {
                close (ready[0]);
                return false;
            }
            // The server writes its display number once it takes connections.
            std::string number;
            char c = 0;
            while (read (ready[0], &c, 1) == 1 && c != '\n')
                number += c;
            close (ready[0]);
            if (number.empty())
                return false;
            setenv ("DISPLAY", (":" + number).c_str(), 1);
            unsetenv ("XAUTHORITY");
            return true;
        }

        ~PrivateDisplay()
        {
            if (server > 0)
            {
                kill (server, SIGTERM);
                waitpid (server, nullptr, 0);
            }
        }
    };

    PrivateDisplay privateDisplay __attribute__ ((init_priority (101)));

    // The framework kills a thread that outlives its stop time-out and says so
    // only in its log; a kill usually ends the process, so the log names the
    // stopping thread's stack, which is where the too-short time-out lives.
    struct ThreadKillReporter : juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            std::fprintf (stderr, "%s\n", message.toRawUTF8());

            if (message.contains ("killing thread by force"))
                std::fprintf (stderr, "stop asked by:\n%s\n", juce::SystemStats::getStackBacktrace().toRawUTF8());

            std::fflush (stderr);
        }
    };
}

int main (int argc, char** argv)
{
    const auto privateRoot = makePrivateHome();

    if (! privateDisplay.started)
    {
        std::fprintf (stderr, "could not start an X server of this test's own\n");
        return 2;
    }

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new DataFolderDatabaseCleanup());

    int result = 0;
    ThreadKillReporter reporter;
    juce::Logger::setCurrentLogger (&reporter);
    {
        juce::ScopedJuceInitialiser_GUI juce;
        vexa::test::installQuietXErrorHandler();
        result = RUN_ALL_TESTS();
    }
    juce::Logger::setCurrentLogger (nullptr);

    if (std::getenv ("VEXA_KEEP_TEST_HOME") == nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all (privateRoot, ignored);
    }

    return result;
}
