#include "online/DownloadTransfer.h"

#include "online/OnlineSettings.h"

namespace vexa
{

DownloadTransfer::DownloadTransfer (const juce::String& urlToUse, const juce::File& targetToUse, Listener& listenerToUse)
    : juce::Thread ("DownloadTask thread"),
      url (urlToUse),
      target (targetToUse),
      listener (listenerToUse)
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
    juce::WebInputStream* web = nullptr;
    {
        const std::lock_guard<std::mutex> sl (streamLock);

        if (threadShouldExit())
            return Outcome::failed;

        stream = std::make_unique<juce::WebInputStream> (juce::URL (url), false);
        web = stream.get();
    }

    web->withConnectionTimeout (OnlineSettings::getRequestTimeoutMs());

    if (! web->connect (nullptr) || threadShouldExit())
        return Outcome::noConnection;

    statusCode = web->getStatusCode();

    if (statusCode < 200 || statusCode > 299)
        return Outcome::failed;

    const auto announced = web->getTotalLength();
    const auto folder = target.getParentDirectory();

    // A body that cannot fit is refused before a byte is written.
    if (announced > 0 && announced + spareBytes > folder.getBytesFreeOnVolume())
        return Outcome::failed;

    target.deleteFile();
    juce::int64 received = 0;
    {
        juce::FileOutputStream out (target, blockSize);

        if (! out.openedOk())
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

            if (! out.write (buffer.get(), (size_t) count))
                return Outcome::failed;

            received += count;

            // A body of unknown length is never let fill the volume.
            if (announced < 0 && (received / blockSize) % freeSpaceCheckBlocks == 0
                && folder.getBytesFreeOnVolume() < spareBytes)
                return Outcome::failed;
        }

        // No flush (it syncs to the disk): the size check below sees a
        // write that failed at close.
        if (! out.getStatus().wasOk())
            return Outcome::failed;
    }

    // No store file is empty: an empty body is a fault of the server.
    if (received == 0 || web->isError() || (announced >= 0 && received != announced) || target.getSize() != received)
        return Outcome::failed;

    listener.transferProgress (*this, received, announced < 0 ? received : announced);
    return Outcome::succeeded;
}

} // namespace vexa
