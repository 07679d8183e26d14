#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace vexa
{

// Reads pack-contents replies, several at once: each request runs on one of
// at most maxParallel threads of its own, so a store with many packs is not
// asked one pack after the other (the framework's stream spends a good part
// of every request waiting to connect). A reply counts only with status 200
// and at most maxReplyBytes; anything else answers an empty text, as an
// unreadable reply does. Fetches are started and taken by one thread; the
// destructor and cancelAll end every request in flight.
class PackContentsFetcher
{
public:
    explicit PackContentsFetcher (int maxParallel = defaultParallel);
    ~PackContentsFetcher();

    // Queues a GET of the address; answers the ticket its reply is taken with.
    int fetch (const juce::String& url);

    // The reply of a ticket once it is in; nothing when shouldStop answered
    // true first (polled) or the ticket is unknown. A ticket is taken once.
    std::optional<juce::String> take (int ticket, const std::function<bool()>& shouldStop);

    // Ends every request, queued or in flight; their replies answer empty.
    void cancelAll();

    static constexpr int defaultParallel = 16;
    static constexpr size_t maxReplyBytes = 64 * 1024 * 1024;

private:
    struct Slot
    {
        juce::String url;
        juce::String reply;
        bool done = false;
        juce::WebInputStream* stream = nullptr;   // while connected
    };

    class Request;
    juce::String read (int ticket);

    std::mutex lock;
    std::condition_variable arrived;
    std::map<int, Slot> slots;
    int nextTicket = 0;
    std::atomic<bool> cancelled { false };
    juce::ThreadPool pool;
};

} // namespace vexa
