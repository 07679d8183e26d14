/*
 * Hands each published value to callbacks held in a list that the subject shares, through weak
 * pointers, with the subscriptions it gave out. Subscribing adds an entry and returns a
 * Subscription whose stored function marks that entry inactive and erases it. Publishing copies
 * the list under the mutex, then checks each entry again just before its call, so the list can
 * change while values are going out.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vexa
{

// A subscription to a Subject: unsubscribes when destroyed or on request.
// Movable, not copyable. Safe to destroy after its subject.
class Subscription
{
public:
    Subscription() = default;
    explicit Subscription (std::function<void()> unsubscriberToUse)
        : unsubscriber (std::move (unsubscriberToUse)) {}

    // Exchanged rather than just moved: a moved-from std::function may still hold its target, and
    // the other's destructor would then unsubscribe too.
    Subscription (Subscription&& other) noexcept
        : unsubscriber (std::exchange (other.unsubscriber, nullptr)) {}

    Subscription& operator= (Subscription&& other) noexcept
    {
        if (this != &other)
        {
            unsubscribe();
            unsubscriber = std::exchange (other.unsubscriber, nullptr);
        }
        return *this;
    }

    ~Subscription() { unsubscribe(); }

    void unsubscribe()
    {
        // Emptied before the call, so a second request, or the destructor after one, does nothing.
        if (auto u = std::exchange (unsubscriber, nullptr))
            u();
    }

    bool isSubscribed() const noexcept { return unsubscriber != nullptr; }

private:
    std::function<void()> unsubscriber;

    Subscription (const Subscription&) = delete;
    Subscription& operator= (const Subscription&) = delete;
};

// A stream of values published to every live subscriber, in subscription
// order. Any thread; callbacks run on the publishing thread, outside the lock,
// so a callback may subscribe, unsubscribe or publish again.
template <typename Value>
class Subject
{
public:
    using Callback = std::function<void (const Value&)>;

    Subject() : shared (std::make_shared<Shared>()) {}

    Subscription subscribe (Callback callback)
    {
        auto entry = std::make_shared<Entry> (Entry { std::move (callback), true });

        {
            const std::lock_guard<std::mutex> lock (shared->mutex);
            shared->entries.push_back (entry);
        }

        // Weak, so a subscription neither keeps the subject's list alive nor touches it once gone:
        // the lock then gives null and unsubscribing does nothing.
        std::weak_ptr<Shared> weakShared = shared;
        std::weak_ptr<Entry> weakEntry = entry;

        return Subscription ([weakShared, weakEntry]
        {
            auto s = weakShared.lock();
            auto e = weakEntry.lock();

            if (s == nullptr || e == nullptr)
                return;

            const std::lock_guard<std::mutex> lock (s->mutex);
            e->active = false;
            s->entries.erase (std::remove (s->entries.begin(), s->entries.end(), e), s->entries.end());
        });
    }

    void publish (const Value& value) const
    {
        // The copied pointers keep the entries alive through the loop. A subscriber added by a
        // callback isn't in the copy and first hears the next value.
        std::vector<std::shared_ptr<Entry>> snapshot;

        {
            const std::lock_guard<std::mutex> lock (shared->mutex);
            snapshot = shared->entries;
        }

        for (auto& entry : snapshot)
        {
            // Read for each entry in turn: if the first callback unsubscribes the second, the
            // second is skipped though the snapshot still holds it.
            bool active = false;

            {
                const std::lock_guard<std::mutex> lock (shared->mutex);
                active = entry->active;
            }

            if (active)
                entry->callback (value);
        }
    }

    size_t getNumSubscribers() const
    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        return shared->entries.size();
    }

private:
    struct Entry
    {
        Callback callback;
        bool active;
    };

    struct Shared
    {
        std::mutex mutex;
        std::vector<std::shared_ptr<Entry>> entries;
    };

    std::shared_ptr<Shared> shared;
};

} // namespace vexa
