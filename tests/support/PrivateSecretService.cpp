/*
 * Starts a D-Bus session bus and a keyring daemon as child processes and points this process at
 * them. The order in start matters: the bus socket has to exist before anything connects, and the
 * bus address has to be set before the daemon starts and before nameHasOwner asks, since the
 * children inherit it. A stage that fails prints its reason and ends the start, and the outcome is
 * kept for the rest of the process.
 */
#include "PrivateSecretService.h"

#include "TestHelpers.h"

#include <cstdlib>

namespace vexa::test
{

namespace
{
    constexpr int startTimeoutMs = 20000;
    constexpr const char* keyringPassword = "test-keyring-password";
}

PrivateSecretService::PrivateSecretService()
{
    running = start();
}

PrivateSecretService::~PrivateSecretService()
{
    // Killed and reaped: nothing of the test's session outlives it.
    for (auto* process : { &keyring, &bus })
    {
        // The keyring comes first in the list, so it goes before the bus it is connected to.
        process->kill();
        process->waitForProcessToFinish (5000);
    }
}

bool PrivateSecretService::ensureRunning()
{
    // Built on the first call and destroyed at process exit. A failed start is remembered too, so
    // later calls return false at once instead of waiting out the timeouts again.
    static PrivateSecretService service;
    return service.running;
}

bool PrivateSecretService::nameHasOwner (const char* name)
{
    juce::ChildProcess query;

    if (! query.start (juce::StringArray { "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                           "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                           juce::String ("string:") + name }))
        return false;

    // Reading the output waits for dbus-send to finish. A bus that can't be reached gives no such
    // text and so counts as no owner.
    return query.readAllProcessOutput().contains ("boolean true");
}

bool PrivateSecretService::start()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("private-secret-service");
    root.createDirectory();
    const auto socket = root.getChildFile ("bus");
    const auto runtime = root.getChildFile ("run");
    runtime.createDirectory();
    runtime.setExecutePermission (true);

    // Without service folders the bus starts nothing by itself.
    const auto config = root.getChildFile ("bus.conf");
    config.replaceWithText ("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig><type>session</type><listen>unix:path="
                            + socket.getFullPathName() + "</listen>"
                                                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");

    if (! bus.start (juce::StringArray { "dbus-daemon", "--nofork", "--config-file=" + config.getFullPathName() }, 0))
    {
        std::fprintf (stderr, "PrivateSecretService: dbus-daemon did not start\n");
        return false;
    }

    if (! waitUntil ([&]
                     { return socket.exists(); },
                     startTimeoutMs))
    {
        std::fprintf (stderr, "PrivateSecretService: the private bus did not come up\n");
        return false;
    }

    setenv ("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.getFullPathName()).toRawUTF8(), 1);

    // The keyring keeps its control socket beside the bus, not in the user's runtime folder.
    const auto previousRuntime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    // Set only while the daemon is launched: the child gets its copy of the environment at its
    // start, so putting the old value back below doesn't affect it.
    setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    // printf '%s' writes no trailing newline, which --unlock would otherwise take as part of the
    // password.
    const auto started = keyring.start (juce::StringArray { "sh", "-c",
                                                            juce::String ("printf '%s' '") + keyringPassword
                                                                + "' | exec gnome-keyring-daemon --foreground --unlock --components=secrets" },
                                        0);

    if (previousRuntime.isNotEmpty())
        setenv ("XDG_RUNTIME_DIR", previousRuntime.toRawUTF8(), 1);
    else
        unsetenv ("XDG_RUNTIME_DIR");

    if (! started || ! waitUntil ([]
                                  { return nameHasOwner ("org.freedesktop.secrets"); },
                                  startTimeoutMs))
    {
        std::fprintf (stderr, "PrivateSecretService: gnome-keyring-daemon did not take the bus name\n");
        return false;
    }

    return true;
}

} // namespace vexa::test
