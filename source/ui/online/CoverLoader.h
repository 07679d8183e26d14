#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace vexa
{

// Fetches and decodes pack covers off the message thread for the cover views
// and the pack information panel: a missing cover is downloaded into the
// cover cache and kept only when it is a whole, decodable image; a cached one
// is decoded and scaled to the size asked. Results reach the message thread
// through a posted call that does nothing when the asker has gone (or
// cancelled). Decoded covers are kept in a bounded memory cache, so a list
// rebuilt with the same covers draws them at once. One per process, held
// through juce::SharedResourcePointer; the public calls are message thread.
class CoverLoader
{
public:
    using Done = std::function<void (const juce::Image& image)>;

    // The asker's handle: cancelling (or dropping) it stops the delivery.
    class Request
    {
    public:
        Request() = default;
        ~Request() { cancel(); }
        Request (Request&&) = default;
        Request& operator= (Request&& other)
        {
            cancel();
            flag = std::move (other.flag);
            return *this;
        }
        void cancel()
        {
            if (flag != nullptr)
                flag->store (true);
            flag.reset();
        }
        bool isPending() const { return flag != nullptr && ! flag->load(); }

    private:
        friend class CoverLoader;
        std::shared_ptr<std::atomic<bool>> flag;
    };

    CoverLoader();
    ~CoverLoader();

    // The cover of the title at side × side: at once from the memory cache,
    // else later through done; url is fetched when the cache has no file.
    // done runs on the message thread, unless the request was cancelled.
    Request load (const juce::String& title, const juce::String& url, int side, Done done);
    // The memory cache's cover, invalid when not there.
    juce::Image getCached (const juce::String& title, int side) const;

    // Tests and benchmarks: waits until no job is queued or running.
    bool waitUntilIdle (int timeoutMs);
    void clearMemoryCache();

    static constexpr int numThreads = 4;
    static constexpr int memoryCacheSize = 1024;
    static constexpr int downloadTimeoutMs = 15000;

private:
    class Job;
    static bool download (const juce::String& url, const juce::File& target, const std::atomic<bool>& cancelled);
    void remember (const juce::String& key, const juce::Image& image);
    static juce::String keyOf (const juce::String& title, int side);

    // One lock per title being fetched: two packs of one title share a file.
    std::shared_ptr<std::mutex> lockFor (const juce::String& title);

    // Made with the first cover asked: an instance that shows none starts no
    // thread for them (each would take a heap arena kept for the process).
    std::unique_ptr<juce::ThreadPool> pool;
    std::mutex titleLocksGuard;
    std::map<juce::String, std::weak_ptr<std::mutex>> titleLocks;
    std::map<juce::String, std::pair<juce::Image, std::list<juce::String>::iterator>> memory;
    std::list<juce::String> recency;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CoverLoader)
    JUCE_DECLARE_NON_COPYABLE (CoverLoader)
};

} // namespace vexa
