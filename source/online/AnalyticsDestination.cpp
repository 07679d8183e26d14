/*
 * Queues usage events and posts them one by one from a background thread. logEvent appends under
 * the lock and signals; run copies the front event, send posts it, and it leaves the queue only
 * after a 200 reply. A failed request doubles the period that waitPeriod sleeps before the next
 * attempt. A new object is inactive, so nothing goes out before setActive (true). The lock is not
 * held during network calls, so another thread can cancel a request.
 */
#include "online/AnalyticsDestination.h"

#include "platform/ThreadHeapTopRelease.h"

#include "online/OnlineSettings.h"

#include <optional>

namespace vexa
{

namespace
{
    constexpr int exitPollMs = 100;
    constexpr size_t errorReplyLimit = 32768;
}

// The period is at least 1, since 0 would stay 0 however often it doubled.
AnalyticsDestination::AnalyticsDestination (const juce::String& sessionIdToUse, int initialPeriodMsToUse)
    : juce::Thread ("AnalyticsThread"),
      sessionId (sessionIdToUse),
      initialPeriodMs (juce::jlimit (1, maxPeriodMs, initialPeriodMsToUse)),
      currentPeriodMs (initialPeriodMs)
{
    // Started from the body, when the members are built, because run uses them at once.
    startThread();
    log->log ("Analytics Destination created");
}

AnalyticsDestination::~AnalyticsDestination()
{
    // A just-logged event (the shut-down one) gets one period to leave, and
    // leaves at once: the dispatcher stops waiting out its period and sends
    // what is queued one after another. The closing instance waits for those
    // sends only, and no more once one fails.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) initialPeriodMs;
    // Set before notify, so that a waitPeriod woken by it sees the flag and returns.
    closing = true;
    notify();

    // While inactive no event could leave, so there is nothing to wait for.
    while (getQueuedCount() > 0 && active.load() && ! failedWhileClosing.load() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    signalThreadShouldExit();
    stopLoggingEvents();
    queued.signal();
    stopThread (stopTimeoutMs);
    log->log ("Analytics Destination destroyed");

    const juce::ScopedLock sl (lock);
    stream.reset();
}

void AnalyticsDestination::logEvent (const Event& event)
{
    {
        const juce::ScopedLock sl (lock);

        if (queue.size() >= maxQueuedEvents)
        {
            // Logged once per spell of dropping: the next successful send clears the flag.
            if (! droppedLogged)
                log->log ("AnalyticsDestination:: queue full, dropping new events until the host answers");

            droppedLogged = true;
            return;
        }

        queue.push_back (event);
    }

    queued.signal();
}

void AnalyticsDestination::setActive (bool isActive)
{
    active = isActive;
    queued.signal();
}

void AnalyticsDestination::stopLoggingEvents()
{
    const juce::ScopedLock sl (lock);
    stop = true;

    if (stream != nullptr)
        stream->cancel();
}

void AnalyticsDestination::resumeLogging()
{
    const juce::ScopedLock sl (lock);
    stop = false;
}

size_t AnalyticsDestination::getQueuedCount() const
{
    const juce::ScopedLock sl (lock);
    return queue.size();
}

juce::String AnalyticsDestination::makeBody (const Event& event, const juce::String& session, bool loggedIn)
{
    juce::StringArray fields;
    fields.add ("userId=" + event.userId);
    fields.add ("sessionId=" + session);
    fields.add (juce::String ("loggedIn=") + (loggedIn ? "true" : "false"));

    // Escaping turns an & inside a value into %26, so it can't split the body into a further
    // field.
    for (const auto& key : event.parameters.getAllKeys())
        fields.add (key + "=" + juce::URL::addEscapeChars (event.parameters[key], false));

    return fields.joinIntoString ("&");
}

void AnalyticsDestination::run()
{
    const ThreadHeapTopRelease releaseAtTheEnd;
    while (! threadShouldExit())
    {
        std::optional<Event> next;
        {
            const juce::ScopedLock sl (lock);

            if (! queue.empty())
                next = queue.front();
        }

        if (! next.has_value())
        {
            queued.wait (exitPollMs);
            continue;
        }

        if (send (*next))
        {
            // The front is still the event just sent: logEvent only appends, and only this thread
            // pops.
            const juce::ScopedLock sl (lock);

            if (! queue.empty())
                queue.pop_front();

            droppedLogged = false;
        }
        else if (closing.load())
        {
            failedWhileClosing = true;
            return;
        }

        waitPeriod();
    }
}

bool AnalyticsDestination::send (const Event& event)
{
    if (! active.load())
    {
        failed();
        return false;
    }

    const auto body = makeBody (event, sessionId, account->isLoggedIn());
    log->log (juce::StringArray::fromTokens (body, "&", {}).joinIntoString ("\n"));

    const auto address = juce::URL (OnlineSettings::get (OnlineSettings::Key::analyticsHost) + endpointPath)
                             .withPOSTData (juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));

    juce::WebInputStream* web = nullptr;
    {
        const juce::ScopedLock sl (lock);

        // Checked under the lock stopLoggingEvents takes, so that call either finds this stream to
        // cancel or has set stop before one is made.
        if (stop)
            return false;

        stream = std::make_unique<juce::WebInputStream> (address, true);
        stream->withConnectionTimeout (OnlineSettings::getRequestTimeoutMs());
        web = stream.get();
    }

    // web stays valid without the lock: only this thread replaces the stream, and the destructor
    // resets it after stopThread.
    const auto connected = web->connect (nullptr);
    const auto status = connected ? web->getStatusCode() : 0;

    if (connected && status == 200)
    {
        currentPeriodMs = initialPeriodMs;
        return true;
    }

    juce::MemoryBlock reply;

    if (connected)
        web->readIntoMemoryBlock (reply, (ssize_t) errorReplyLimit);

    log->log ("Error from analytics API: " + juce::String (status) + " - " + reply.toString());
    failed();
    return false;
}

// From 1000 ms, nine failures in a row give 512000 and the tenth gives the cap, 600000.
void AnalyticsDestination::failed()
{
    // Doubling, held at the cap: a host down for days never overflows it.
    currentPeriodMs = juce::jmin (maxPeriodMs, currentPeriodMs.load() * 2);
}

// Sleeps in slices of at most 100 ms, so an exit or closing is noticed soon: a period of 250 is
// waited as 100, 100 and 50.
void AnalyticsDestination::waitPeriod()
{
    for (int waited = 0; waited < currentPeriodMs.load() && ! threadShouldExit() && ! closing.load(); waited += exitPollMs)
        wait (juce::jmin (exitPollMs, currentPeriodMs.load() - waited));
}

} // namespace vexa
