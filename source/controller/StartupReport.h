#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

class MainLog;
class StartupScreen;

// What one instance's start-up reports: its status as it goes, and the alert
// of a failed start-up, shown once, in the first editor that is open for it.
// Any thread stores; the open editor's start-up screen hears of each on the
// message thread.
class StartupReport
{
public:
    // screen gives the open editor's start-up screen, null without one; message thread.
    StartupReport (std::function<StartupScreen*()> screen, MainLog& log);
    ~StartupReport();

    // Any thread. An editor that opens later reads getStatus.
    void setStatus (const juce::String& text);
    juce::String getStatus() const;

    // Any thread. The instance stays inert behind its start-up screen.
    void fail (const juce::String& reason);
    // Empty after a successful start-up.
    juce::String getError() const;

    // Something a start-up that went on needs the user to know (a damaged
    // database set aside): shown once, like the alert of a failed start-up.
    // Any thread.
    void notice (const juce::String& title, const juce::String& message);

    // Shows the alert of a failed start-up, or the notice, once, when an
    // editor is open. Message thread.
    void showPendingAlert();

private:
    std::function<StartupScreen*()> screen;
    MainLog& log;
    juce::CriticalSection lock;
    juce::String status;
    juce::String error;
    juce::String noticeTitle, noticeMessage;
    bool alertPending = false;

    void postAlert();

    JUCE_DECLARE_WEAK_REFERENCEABLE (StartupReport)
    JUCE_DECLARE_NON_COPYABLE (StartupReport)
};

} // namespace vexa
