/*
 * Runs web requests on a thread pool and hands their replies over by ticket. fetch makes a slot
 * and queues a Request, whose thread calls read, stores the text in the slot and wakes take, which
 * returns it and erases the slot. The mutex guards the slots, with the stream pointers through
 * which cancelAll ends reads under way. The cancelled flag is not cleared again, so requests made
 * after cancelAll answer empty too.
 */
#include "online/PackContentsFetcher.h"

#include "online/OnlineSettings.h"

namespace vexa
{

namespace
{
    constexpr int stopWaitMs = 10000;
    constexpr int pollMs = 20;
    constexpr int okStatus = 200;
}

class PackContentsFetcher::Request : public juce::ThreadPoolJob
{
public:
    Request (PackContentsFetcher& owner, int ticketToRead)
        : juce::ThreadPoolJob ("pack contents"), fetcher (owner), ticket (ticketToRead)
    {
    }

    JobStatus runJob() override
    {
        auto reply = fetcher.cancelled.load() ? juce::String() : fetcher.read (ticket);
        {
            const std::scoped_lock guard (fetcher.lock);
            auto& slot = fetcher.slots[ticket];
            slot.reply = std::move (reply);
            slot.done = true;
        }
        fetcher.arrived.notify_all();
        return jobHasFinished;
    }

private:
    PackContentsFetcher& fetcher;
    const int ticket;
};

PackContentsFetcher::PackContentsFetcher (int maxParallel)
    : pool (juce::jmax (1, maxParallel))
{
}

PackContentsFetcher::~PackContentsFetcher()
{
    cancelAll();
    // The jobs use the slots and the lock through a reference, so they get up to stopWaitMs to end
    // before those members go.
    pool.removeAllJobs (true, stopWaitMs);
}

int PackContentsFetcher::fetch (const juce::String& url)
{
    int ticket = 0;
    {
        const std::scoped_lock guard (lock);
        ticket = nextTicket++;
        slots[ticket].url = url;
    }
    // The slot exists before the job is queued, because read looks up the address there; true lets
    // the pool delete the job.
    pool.addJob (new Request (*this, ticket), true);
    return ticket;
}

std::optional<juce::String> PackContentsFetcher::take (int ticket, const std::function<bool()>& shouldStop)
{
    std::unique_lock guard (lock);
    for (;;)
    {
        const auto found = slots.find (ticket);
        if (found == slots.end())
            return std::nullopt;
        if (found->second.done)
        {
            auto reply = std::move (found->second.reply);
            slots.erase (found);
            return reply;
        }
        // Called with the lock held, so shouldStop must not call back into this fetcher.
        if (shouldStop && shouldStop())
            return std::nullopt;
        arrived.wait_for (guard, std::chrono::milliseconds (pollMs));
    }
}

void PackContentsFetcher::cancelAll()
{
    cancelled = true;
    const std::scoped_lock guard (lock);
    for (auto& [ticket, slot] : slots)
        if (slot.stream != nullptr)
            slot.stream->cancel();
}

juce::String PackContentsFetcher::read (int ticket)
{
    juce::String url;
    {
        const std::scoped_lock guard (lock);
        url = slots[ticket].url;
    }

    juce::WebInputStream stream (juce::URL (url), false);
    stream.withConnectionTimeout (OnlineSettings::getRequestTimeoutMs());
    {
        const std::scoped_lock guard (lock);
        // Tested under the lock cancelAll takes: either the flag is seen here, or cancelAll finds
        // the stream registered below.
        if (cancelled)
            return {};
        slots[ticket].stream = &stream;
    }
    // The stream lives on this stack, so each way out after registering clears the pointer first;
    // cancelAll could otherwise reach a dead stream.
    const auto forget = [this, ticket]
    {
        const std::scoped_lock guard (lock);
        slots[ticket].stream = nullptr;
    };

    if (! stream.connect (nullptr) || stream.isError() || stream.getStatusCode() != okStatus
        || stream.getTotalLength() > (juce::int64) maxReplyBytes)
    {
        forget();
        return {};
    }

    juce::MemoryOutputStream body;
    char buffer[16384];
    bool failed = false;
    while (! stream.isExhausted() && ! cancelled)
    {
        const auto count = stream.read (buffer, (int) sizeof (buffer));
        if (count < 0 || stream.isError() || body.getDataSize() + (size_t) juce::jmax (0, count) > maxReplyBytes)
        {
            failed = true;
            break;
        }
        if (count == 0)
            break;
        body.write (buffer, (size_t) count);
    }
    const auto announced = stream.getTotalLength();
    forget();

    // A reply cut short is dropped: 1000 bytes announced and 900 read give an empty text. A
    // negative length means none was announced.
    if (failed || cancelled || stream.isError() || (announced >= 0 && (juce::int64) body.getDataSize() != announced))
        return {};
    return body.toUTF8();
}

} // namespace vexa
