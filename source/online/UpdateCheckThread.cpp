/*
 * Fetches version documents and release notes on a background thread while a timer watches the
 * deadline and delivers the outcome. run fills result without a lock, which works because
 * timerCallback reads it only once the thread has ended. After a timeout the callback still gets
 * whatever had arrived.
 */
#include "online/UpdateCheckThread.h"

namespace vexa
{

UpdateCheckThread::UpdateCheckThread (std::function<void (Result)> onResultToUse)
    : juce::Thread ("Update Check Thread"),
      onResult (std::move (onResultToUse))
{
}

UpdateCheckThread::~UpdateCheckThread()
{
    // The timer goes first so no result is delivered during teardown; cancelling then lets a
    // blocked read end before stopThread's limit.
    stopTimer();
    cancelRequests();
    stopThread (1000);
}

bool UpdateCheckThread::start (const juce::String& versionUrl, NotesAddress notesAddressToUse, int boundMs)
{
    // A running timer means the last result is still undelivered.
    if (isTimerRunning() || isThreadRunning())
        return false;

    url = versionUrl;
    notesAddress = std::move (notesAddressToUse);
    result = {};
    // A negative bound counts as 0, so the first tick that finds the thread running cancels it.
    deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, boundMs));
    startThread();
    startTimer (timerMs);
    return true;
}

void UpdateCheckThread::cancelRequests()
{
    latestRequest.cancel();
    stableRequest.cancel();
    notesRequest.cancel();
}

juce::String UpdateCheckThread::fetch (WebRequest& request, const juce::String& address, size_t bufferSize)
{
    const auto separator = address.containsChar ('?') ? "&" : "?";
    // The changing time keeps caches from answering with an old copy: "v?a=1" becomes
    // "v?a=1&nocache=" and the milliseconds.
    return request.get (address + separator + "nocache=" + juce::String (juce::Time::currentTimeMillis()), bufferSize);
}

void UpdateCheckThread::fetchVersionDocument (WebRequest& request, AppVersion& version, const juce::String& address)
{
    // "\r" goes too: a document saved on Windows must compare like any other.
    const auto reply = fetch (request, address, WebRequest::defaultBufferSize).removeCharacters ("\r\n");
    // An empty reply leaves version as it was.
    if (reply.isNotEmpty())
        version.parse (reply);
}

void UpdateCheckThread::run()
{
    fetchVersionDocument (latestRequest, result.latest, url);
    // Rests on the first document alone; an answered result may lack the others.
    result.answered = result.latest.text.isNotEmpty();
    if (threadShouldExit())
        return;

    fetchVersionDocument (stableRequest, result.stable, url);
    if (threadShouldExit() || notesAddress == nullptr)
        return;

    if (const auto address = notesAddress (result.latest, result.stable); address.isNotEmpty())
        result.releaseNotes = notesRequest.get (address, notesBufferSize);
}

void UpdateCheckThread::timerCallback()
{
    if (isThreadRunning())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            // Also stops a read that has not connected yet.
            signalThreadShouldExit();
            cancelRequests();
        }
        // After a cancel too, delivery waits for a later tick that finds the thread ended.
        return;
    }

    stopTimer();
    stopThread (500);
    if (onResult != nullptr)
        onResult (result);
}

} // namespace vexa
