#include "online/DownloadTransfer.h"

#include "online/OnlineSettings.h"
#include "online/RedirectFollower.h"
#include "platform/PrivateTempFolder.h"

namespace vexa
{

DownloadTransfer::DownloadTransfer (const juce::String& urlToUse, const juce::File& targetToUse, Listener& listenerToUse,
                                    Limits limitsToUse)
    : juce::Thread ("DownloadTask thread"),
      url (urlToUse),
      target (targetToUse),
      listener (listenerToUse),
      limits (limitsToUse)
{
    startThread();
}

DownloadTransfer::~DownloadTransfer()
{
    cancel();
    stopThread (-1);
}

void DownloadTransfer::cancel()
{
    signalThreadShouldExit();
    const std::lock_guard<std::mutex> sl (streamLock);

    if (stream != nullptr)
        stream->cancel();
}

void DownloadTransfer::run()
{
    const auto outcome = transfer();

    if (outcome != Outcome::succeeded)
        target.deleteFile();

    if (! threadShouldExit())
        listener.transferFinished (*this, outcome);

    ended = true;
}

DownloadTransfer::Outcome DownloadTransfer::transfer()
{
    // Only links of the policy, through every redirect.
    juce::WebInputStream* web = nullptr;
    const auto made = RedirectFollower::connect (
        url, OnlineSettings::getRequestTimeoutMs(),
        [this] (const juce::URL& hop) -> juce::WebInputStream*
        {
            const std::lock_guard<std::mutex> sl (streamLock);

            if (threadShouldExit())
                return nullptr;

            stream = std::make_unique<juce::WebInputStream> (hop, false);
            return stream.get();
        },
        [this] { return threadShouldExit(); }, web);

    if (made == RedirectFollower::Result::noConnection)
        return Outcome::noConnection;
    if (made != RedirectFollower::Result::connected)
        return Outcome::failed;

    statusCode = web->getStatusCode();

    if (statusCode < 200 || statusCode > 299)
        return Outcome::failed;

    const auto announced = web->getTotalLength();
    const auto folder = target.getParentDirectory();

    // A body that cannot fit, that is larger than allowed or not of the size
    // the store declared is refused before a byte is written.
    if (announced > 0 && announced + spareBytes > folder.getBytesFreeOnVolume())
        return Outcome::failed;
    if (limits.maxBytes >= 0 && announced > limits.maxBytes)
        return Outcome::failed;
    if (limits.declaredBytes > 0 && announced >= 0 && announced != limits.declaredBytes)
        return Outcome::failed;

    target.deleteFile();
    juce::int64 received = 0;
    {
        // Created anew, never through a file or link someone placed there meanwhile.
        auto out = PrivateTempFolder::createNewFile (target);

        if (out == nullptr)
            return Outcome::noConnection;

        juce::HeapBlock<char> buffer (blockSize);

        for (;;)
        {
            if (threadShouldExit())
                return Outcome::failed;

            if (announced >= 0 && received >= announced)
                break;

            listener.transferProgress (*this, received, announced);

            const auto wanted = announced >= 0 ? (int) juce::jmin ((juce::int64) blockSize, announced - received) : blockSize;
            const auto count = web->read (buffer.get(), wanted);

            if (count < 0 || web->isError() || threadShouldExit())
                return Outcome::failed;

            if (count == 0)
                break;

            if (! out->write (buffer.get(), (size_t) count))
                return Outcome::failed;

            received += count;

            if ((limits.maxBytes >= 0 && received > limits.maxBytes) || (limits.declaredBytes > 0 && received > limits.declaredBytes))
                return Outcome::failed;

            // A body of unknown length is never let fill the volume.
            if (announced < 0 && (received / blockSize) % freeSpaceCheckBlocks == 0
                && folder.getBytesFreeOnVolume() < spareBytes)
                return Outcome::failed;
        }

        // No flush (it syncs to the disk): the size check below sees a
        // write that failed at close.
        if (! out->getStatus().wasOk())
            return Outcome::failed;
    }

    // No store file is empty: an empty body is a fault of the server.
    if (received == 0 || web->isError() || (announced >= 0 && received != announced) || target.getSize() != received
        || (limits.declaredBytes > 0 && received != limits.declaredBytes))
        return Outcome::failed;

    listener.transferProgress (*this, received, announced < 0 ? received : announced);
    return Outcome::succeeded;
}

} // namespace vexa
