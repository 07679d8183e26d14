#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace vexa
{

// What a downloaded body may be: at most maxBytes, and exactly declaredBytes
// when the store declared a size (either unused when negative or zero).
struct DownloadLimits
{
    juce::int64 declaredBytes = 0;
    juce::int64 maxBytes = -1;
};

// One HTTP GET written to a file on a thread of its own. The connection is
// made on that thread, so starting a transfer never blocks its caller. The
// listener hears progress before each block and one end, unless the transfer
// was destroyed first; destroying it stops the transfer and waits for its
// thread, so it must never be destroyed from its own callback. A transfer
// succeeds only with a 2xx status, every announced byte received (and as many
// as declared, never more than allowed), and the file written, flushed and of
// the received size; on any failure the target file is deleted.
class DownloadTransfer : private juce::Thread
{
public:
    enum class Outcome
    {
        succeeded,
        failed,      // an answer, but not a whole 2xx body on disk
        noConnection // nothing answered (or the target could not be opened)
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void transferProgress (DownloadTransfer& transfer, juce::int64 received, juce::int64 total)
        {
            juce::ignoreUnused (transfer, received, total);
        }
        virtual void transferFinished (DownloadTransfer& transfer, Outcome outcome) = 0;
    };

    using Limits = DownloadLimits;

    // Starts at once. Only links of the LinkPolicy are fetched; redirects
    // are followed (RedirectFollower), never to another scheme. The target
    // is created anew (exclusively, never through a link).
    DownloadTransfer (const juce::String& url, const juce::File& target, Listener& listener, Limits limits = {});
    ~DownloadTransfer() override;

    // Any thread, never blocks: stops the transfer soon, without its end
    // callback. It must still be destroyed.
    void cancel();

    // True once the end callback has returned (or the thread ended without one).
    bool hasEnded() const noexcept { return ended.load(); }
    int getStatusCode() const noexcept { return statusCode.load(); }
    const juce::File& getTarget() const noexcept { return target; }

    static constexpr int blockSize = 32768;
    // Room a transfer leaves free on the target's volume.
    static constexpr juce::int64 spareBytes = 16 * 1024 * 1024;
    static constexpr juce::int64 freeSpaceCheckBlocks = 64;

private:
    void run() override;
    Outcome transfer();

    const juce::String url;
    const juce::File target;
    Listener& listener;
    const Limits limits;

    std::mutex streamLock;
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> ended { false };
    std::atomic<int> statusCode { 0 };

    JUCE_DECLARE_NON_COPYABLE (DownloadTransfer)
};

} // namespace vexa
