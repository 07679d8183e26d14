#pragma once

#include "online/AppVersion.h"
#include "online/WebRequest.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace vexa
{

// Reads the software site's version document twice (the latest and the
// stable version) on its own thread, and for an interactive check the
// release notes of the version to offer; then answers on the message thread.
// Every read is bounded: past the bound the requests are cancelled, so an
// unreachable site never keeps the answer waiting long.
class UpdateCheckThread : private juce::Thread,
                          private juce::Timer
{
public:
    struct Result
    {
        AppVersion latest, stable;
        // False when the site gave no version at all: "up to date" cannot be told.
        bool answered = false;
        juce::String releaseNotes;
    };

    // Given on the thread both versions, the release notes' address, or
    // empty for none.
    using NotesAddress = std::function<juce::String (const AppVersion& latest, const AppVersion& stable)>;

    explicit UpdateCheckThread (std::function<void (Result)> onResult);
    ~UpdateCheckThread() override;

    // Message thread. Does nothing while a check runs; false then.
    bool start (const juce::String& versionUrl, NotesAddress notesAddress, int boundMs);
    bool isChecking() const noexcept { return isTimerRunning(); }
    // Any thread: ends the reads in flight.
    void cancelRequests();

    static juce::String fetch (WebRequest& request, const juce::String& url, size_t bufferSize);
    static void fetchVersionDocument (WebRequest& request, AppVersion& version, const juce::String& url);

    static constexpr int timerMs = 100;
    static constexpr size_t notesBufferSize = 1 << 20;

private:
    void run() override;
    void timerCallback() override;

    std::function<void (Result)> onResult;
    WebRequest latestRequest, stableRequest, notesRequest;
    juce::String url;
    NotesAddress notesAddress;
    Result result;
    juce::uint32 deadline = 0;

    JUCE_DECLARE_NON_COPYABLE (UpdateCheckThread)
};

} // namespace vexa
