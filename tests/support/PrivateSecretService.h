#pragma once

#include <juce_core/juce_core.h>

namespace vexa::test
{

// A real Secret Service for the tests: a private D-Bus session bus (no
// service activation) with a gnome-keyring-daemon on it, whose keyring lives
// in the test process's private home. Started once per test process on first
// use; the process's DBUS_SESSION_BUS_ADDRESS points at it from then on, so
// nothing reaches the user's own bus or keyring. Stopped at process exit.
class PrivateSecretService
{
public:
    // False (with the reason printed) when it could not be started.
    static bool ensureRunning();

    ~PrivateSecretService();

private:
    PrivateSecretService();
    bool start();
    static bool nameHasOwner (const char* name);

    juce::ChildProcess bus;
    juce::ChildProcess keyring;
    bool running = false;
};

} // namespace vexa::test
