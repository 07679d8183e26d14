#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vexa
{

// Calls a method of every registered Listener on the message thread, later:
// notices arrive in the order they were posted, each to the listener added
// last first. Any thread may add, remove and post. Listeners are never called
// under the broadcaster's lock, so a listener may add, remove or post again.
// Once removeListener returns, the listener is not being called on another
// thread and never will be again, so it may be destroyed (so never remove
// while holding a lock that a listener's call may wait for). A notice posted
// while nobody listens is dropped; notices still waiting when the broadcaster
// goes are dropped too. Posting locks and allocates: not for the audio thread.
template <typename Listener>
class AsyncBroadcaster
{
public:
    AsyncBroadcaster() : shared (std::make_shared<Shared>()) {}

    virtual ~AsyncBroadcaster() { shared->shutDown(); }

    // A null listener is ignored; a listener is registered once only.
    void addListener (Listener* listener)
    {
        if (listener == nullptr)
            return;

        const std::lock_guard<std::mutex> lock (shared->mutex);

        if (shared->alive && ! shared->isRegistered (listener))
            shared->listeners.push_back (listener);
    }

    // Waits while another thread is calling this listener.
    void removeListener (Listener* listener)
    {
        std::unique_lock<std::mutex> lock (shared->mutex);
        auto& list = shared->listeners;
        list.erase (std::remove (list.begin(), list.end(), listener), list.end());
        shared->waitUntilNotCalledElsewhere (lock, listener);
    }

    int getNumListeners() const
    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        return (int) shared->listeners.size();
    }

    // Queues one call of the method, with copies of the arguments, on every
    // listener registered when it is delivered.
    template <typename... Params>
    void post (void (Listener::*method) (Params...), std::decay_t<Params>... args)
    {
        shared->enqueue ({ bind (method, std::move (args)...), nullptr });
    }

    // Like post, but while such a notice is still waiting, another is not
    // queued: a burst of requests arrives once.
    void postOnce (void (Listener::*method)())
    {
        shared->enqueue ({ bind (method), method });
    }

    // Calls every listener at once, on the caller's thread.
    template <typename... Params>
    void sendNow (void (Listener::*method) (Params...), std::decay_t<Params>... args)
    {
        shared->callEach (bind (method, std::move (args)...));
    }

private:
    using Call = std::function<void (Listener&)>;
    using PlainMethod = void (Listener::*)();

    struct Notice
    {
        Call call;
        PlainMethod coalesceKey;
    };

    template <typename Method, typename... Args>
    static Call bind (Method method, Args... args)
    {
        return [method, arguments = std::make_tuple (std::move (args)...)] (Listener& listener)
        {
            std::apply ([&] (const auto&... a) { (listener.*method) (a...); }, arguments);
        };
    }

    struct Shared : std::enable_shared_from_this<Shared>
    {
        std::mutex mutex;
        std::condition_variable callEnded;
        std::vector<Listener*> listeners;
        std::vector<Notice> waiting;
        // Listeners being called right now, and on which thread.
        std::vector<std::pair<Listener*, std::thread::id>> inCall;
        bool deliveryPosted = false;
        bool alive = true;

        bool isRegistered (Listener* listener) const
        {
            return std::find (listeners.begin(), listeners.end(), listener) != listeners.end();
        }

        void waitUntilNotCalledElsewhere (std::unique_lock<std::mutex>& lock, Listener* listener)
        {
            const auto self = std::this_thread::get_id();

            callEnded.wait (lock, [&]
            {
                return std::none_of (inCall.begin(), inCall.end(), [&] (const auto& c)
                {
                    return c.second != self && (listener == nullptr || c.first == listener);
                });
            });
        }

        void enqueue (Notice notice)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);

                if (! alive || listeners.empty())
                    return;

                if (notice.coalesceKey != nullptr
                    && std::any_of (waiting.begin(), waiting.end(),
                                    [&] (const Notice& n) { return n.coalesceKey == notice.coalesceKey; }))
                    return;

                waiting.push_back (std::move (notice));

                if (deliveryPosted)
                    return;

                deliveryPosted = true;
            }

            std::weak_ptr<Shared> weak = this->shared_from_this();

            if (! juce::MessageManager::callAsync ([weak] { if (auto s = weak.lock()) s->deliverWaiting(); }))
            {
                // No message loop: a later post tries again.
                const std::lock_guard<std::mutex> lock (mutex);
                deliveryPosted = false;
            }
        }

        void deliverWaiting()
        {
            std::vector<Notice> notices;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                notices.swap (waiting);
                deliveryPosted = false;
            }

            for (const auto& notice : notices)
                callEach (notice.call);
        }

        void callEach (const Call& call)
        {
            std::vector<Listener*> snapshot;

            {
                const std::lock_guard<std::mutex> lock (mutex);

                if (! alive)
                    return;

                snapshot = listeners;
            }

            const auto self = std::this_thread::get_id();

            for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
            {
                auto* listener = *it;

                {
                    const std::lock_guard<std::mutex> lock (mutex);

                    // Removed (or the broadcaster gone) since the walk began.
                    if (! alive || ! isRegistered (listener))
                        continue;

                    inCall.emplace_back (listener, self);
                }

                const CallInProgress marker { *this, listener, self };
                call (*listener);
            }
        }

        // Marks a listener as being called by a thread until it goes out of scope.
        struct CallInProgress
        {
            Shared& owner;
            Listener* listener;
            std::thread::id thread;

            ~CallInProgress()
            {
                {
                    const std::lock_guard<std::mutex> lock (owner.mutex);
                    auto& calls = owner.inCall;
                    calls.erase (std::find (calls.begin(), calls.end(), std::make_pair (listener, thread)));
                }

                owner.callEnded.notify_all();
            }
        };

        void shutDown()
        {
            std::unique_lock<std::mutex> lock (mutex);
            alive = false;
            listeners.clear();
            waiting.clear();
            waitUntilNotCalledElsewhere (lock, nullptr);
        }
    };

    std::shared_ptr<Shared> shared;

    AsyncBroadcaster (const AsyncBroadcaster&) = delete;
    AsyncBroadcaster& operator= (const AsyncBroadcaster&) = delete;
};

} // namespace vexa
