/*
 * Keeps the start-up's status, error and notice under one lock and passes them to the open editor
 * on the message thread. Storing and showing are separate steps: fail and notice set alertPending
 * and post a call, and showPendingAlert clears the flag once a screen is there to show the alert.
 * Posted calls hold a weak reference, so one that arrives after the report has gone does nothing.
 */
#include "controller/StartupReport.h"

#include "controller/StartupScreen.h"
#include "platform/MainLog.h"

#include <juce_events/juce_events.h>

namespace vexa
{

StartupReport::StartupReport (std::function<StartupScreen*()> screenToUse, MainLog& logToUse)
    : screen (std::move (screenToUse)), log (logToUse)
{
}

StartupReport::~StartupReport() = default;

void StartupReport::setStatus (const juce::String& text)
{
    {
        // The lock covers only the store and is free again before the message is posted.
        const juce::ScopedLock sl (lock);
        status = text;
    }

    // Posted in order from the start-up thread.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<StartupReport> (this), text]
    {
        if (auto* self = weakThis.get())
            if (auto* shown = self->screen())
                shown->startupStatusChanged (text);
    });
}

juce::String StartupReport::getStatus() const
{
    const juce::ScopedLock sl (lock);
    return status;
}

void StartupReport::fail (const juce::String& reason)
{
    {
        const juce::ScopedLock sl (lock);
        // The error must not stay empty, because showPendingAlert takes an empty one to mean a
        // notice.
        error = reason.isNotEmpty() ? reason : juce::String ("Unknown exception");
        alertPending = true;
    }

    log.log ("AppActions:: Error starting : " + getError());
    postAlert();
}

void StartupReport::notice (const juce::String& title, const juce::String& message)
{
    {
        const juce::ScopedLock sl (lock);
        noticeTitle = title;
        noticeMessage = message;
        alertPending = true;
    }

    log.log ("AppActions:: " + title + " : " + message);
    postAlert();
}

void StartupReport::postAlert()
{
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<StartupReport> (this)]
    {
        if (auto* self = weakThis.get())
            self->showPendingAlert();
    });
}

juce::String StartupReport::getError() const
{
    const juce::ScopedLock sl (lock);
    return error;
}

void StartupReport::showPendingAlert()
{
    auto* shown = screen();

    // Returns with alertPending still set, so a later call with an editor open can show the alert.
    if (shown == nullptr)
        return;

    juce::String reason, title, message;
    {
        const juce::ScopedLock sl (lock);

        if (! alertPending)
            return;

        // Cleared under the lock together with the copies, so a second posted call finds nothing
        // to show.
        alertPending = false;
        reason = error;
        title = noticeTitle;
        message = noticeMessage;
    }

    // A failure wins: when both an error and a notice are stored, only the error is shown.
    if (reason.isEmpty())
    {
        shown->showStartupAlert (title, message, juce::translate ("Close"));
        return;
    }

    shown->showStartupAlert ("Error starting : " + reason,
                             juce::translate ("Fatal error occurred whilst starting, please contact ") + VEXA_COMPANY_EMAIL,
                             juce::translate ("Close"));
}

} // namespace vexa
