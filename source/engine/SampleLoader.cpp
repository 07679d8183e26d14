/*
 * Turns load requests into opened readers and keeps those alive until they are given back. A
 * request waits in a single place that the next one overwrites; run() picks it up, and load()
 * opens the file, stores the reader in the registry and puts a raw pointer into the ready slot.
 * The audio thread takes that pointer and later passes it to retire(), after which the loader
 * thread drops it from the registry. Load ids tie the steps together: a load whose id is no longer
 * the requested one is discarded. Results reach the listener through the message queue.
 */
#include "engine/SampleLoader.h"

#include "engine/SampleLoadListener.h"
#include "platform/MainLog.h"
#include "platform/ThreadHeapTopRelease.h"

#include <juce_events/juce_events.h>

namespace vexa
{

namespace
{
constexpr int idleWaitMs = 20;
constexpr int threadStopMs = 10000;
} // namespace

SampleLoader::SampleLoader (MainLog& logToUse)
    : juce::Thread ("sample loader"), log (logToUse)
{
    formats.registerBasicFormats();
    readerThread.startThread();
    startThread();
}

SampleLoader::~SampleLoader()
{
    // The loader thread is stopped first because load() can still give clients to readerThread.
    // The registry lets go of the readers last, after both threads were told to stop.
    signalThreadShouldExit();
    wake.signal();
    stopThread (threadStopMs);
    readerThread.stopThread (threadStopMs);

    if (auto* reader = ready.exchange (nullptr))
        juce::ignoreUnused (reader);

    std::lock_guard<std::mutex> guard (registryLock);
    registry.clear();
}

juce::int64 SampleLoader::queue (const Request& request)
{
    // The item is copied so that the loader thread doesn't depend on the caller's object outliving
    // this call; the copied request's pointer is cleared for the same reason.
    auto copy = std::make_unique<Request> (request);
    auto item = std::make_unique<SampleFile> (*request.item);
    copy->item = nullptr;

    juce::int64 id;
    {
        std::lock_guard<std::mutex> guard (jobLock);
        id = ++jobId;
        job = std::move (copy);
        jobItem = std::move (item);
        requestedId.store (id, std::memory_order_release);
    }

    wake.signal();
    return id;
}

void SampleLoader::cancel()
{
    {
        std::lock_guard<std::mutex> guard (jobLock);
        // Taking a new id makes a load already running fail its check against requestedId, and
        // storing the same id as finished makes isLoading() false at once.
        const auto id = ++jobId;
        job.reset();
        jobItem.reset();
        requestedId.store (id, std::memory_order_release);
        finishedId.store (id, std::memory_order_release);
    }

    std::lock_guard<std::mutex> guard (registryLock);
    newestId = -1;
}

BufferedSampleReader* SampleLoader::takeReady() noexcept
{
    if (ready.load (std::memory_order_acquire) == nullptr)
        return nullptr;

    return ready.exchange (nullptr, std::memory_order_acq_rel);
}

void SampleLoader::retire (BufferedSampleReader* reader) noexcept
{
    if (reader == nullptr)
        return;

    // The loader frees retired readers before it hands over another one, and
    // each hand-over retires at most one, so the queue cannot fill up.
    const auto scope = retiredFifo.write (1);

    if (scope.blockSize1 > 0)
        retired[scope.startIndex1] = reader;
    else
        jassertfalse;
}

void SampleLoader::freeRetired()
{
    while (retiredFifo.getNumReady() > 0)
    {
        BufferedSampleReader* reader = nullptr;
        {
            const auto scope = retiredFifo.read (1);

            if (scope.blockSize1 > 0)
                reader = retired[scope.startIndex1];
        }

        release (reader);
    }
}

void SampleLoader::release (BufferedSampleReader* reader)
{
    if (reader == nullptr)
        return;

    // The reader thread has to let go of the reader before the registry does, or it could go on
    // filling one that no longer exists. The erase drops just the loader's share: a reader held
    // from getNewestReader() lives on.
    readerThread.removeTimeSliceClient (reader);

    std::lock_guard<std::mutex> guard (registryLock);
    registry.erase (std::remove_if (registry.begin(), registry.end(),
                                    [reader] (const auto& held) { return held.get() == reader; }),
                    registry.end());
}

std::shared_ptr<BufferedSampleReader> SampleLoader::getNewestReader() const
{
    std::lock_guard<std::mutex> guard (registryLock);

    for (const auto& reader : registry)
        if (reader->loadId == newestId && reader->getStatus() == BufferedSampleReader::ready)
            return reader;

    return {};
}

bool SampleLoader::isRequestedLoadReady() const
{
    std::lock_guard<std::mutex> guard (registryLock);
    return newestId == requestedId.load (std::memory_order_acquire);
}

bool SampleLoader::waitUntilIdle (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (isLoading())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

void SampleLoader::run()
{
    const ThreadHeapTopRelease releaseAtTheEnd;
    while (! threadShouldExit())
    {
        // The timeout matters as well as the signal: it gets retired readers freed when no new
        // request comes.
        wake.wait (idleWaitMs);
        freeRetired();

        std::unique_ptr<Request> request;
        std::unique_ptr<SampleFile> item;
        juce::int64 id = 0;
        {
            std::lock_guard<std::mutex> guard (jobLock);
            request = std::move (job);
            item = std::move (jobItem);
            id = jobId;
        }

        if (request != nullptr)
            load (std::move (request), std::move (item), id);
    }
}

void SampleLoader::report (std::function<void (SampleLoadListener&)> call)
{
    // The message can run after the loader is gone, and then does nothing. The listener is looked
    // up on delivery, so a change made in between counts.
    juce::WeakReference<SampleLoader> weak (this);
    juce::MessageManager::callAsync ([weak, call = std::move (call)] {
        if (auto* loader = weak.get())
            if (auto* target = loader->listener.load())
                call (*target);
    });
}

void SampleLoader::load (std::unique_ptr<Request> request, std::unique_ptr<SampleFile> item, juce::int64 id)
{
    auto reader = std::make_shared<BufferedSampleReader> (formats);
    reader->loadId = id;
    auto status = BufferedSampleReader::noReader;
    juce::String problem;

    try
    {
        status = reader->open (*item, request->previewFile, request->playbackMode, request->wholeFile,
                               request->previewAllowed);
    }
    catch (const std::bad_alloc&)
    {
        // The half-opened reader is replaced by a fresh one with the same id, and status is still
        // noReader, so the load carries on as an ordinary failure.
        reader = std::make_shared<BufferedSampleReader> (formats);
        reader->loadId = id;
        problem = " (not enough memory)";
    }

    const auto path = item->getFile().getFullPathName();

    if (status != BufferedSampleReader::ready && reader->getProblem().isNotEmpty())
        problem = " (" + reader->getProblem() + ")";

    if (status != BufferedSampleReader::ready)
        log.log ("TimeStretchSampler:: Couldn't play " + path + ", status " + juce::String ((int) status) + problem);

    // A newer load or a cancel made this one pointless.
    if (id != requestedId.load (std::memory_order_acquire))
        return;

    freeRetired();
    {
        std::lock_guard<std::mutex> guard (registryLock);
        // The registry must own the reader before its raw pointer is published in the ready slot.
        registry.push_back (reader);

        if (status == BufferedSampleReader::ready)
            newestId = id;
    }

    if (status == BufferedSampleReader::ready && reader->isMemoryMapped() && ! reader->isFullyLoaded())
        readerThread.addTimeSliceClient (reader.get());

    // Even a failed load is handed over: its note plays silence.
    if (auto* previous = ready.exchange (reader.get(), std::memory_order_acq_rel))
        release (previous);

    // Stored after the hand-over, so whoever sees isLoading() turn false finds the reader already
    // delivered. If load 6 is requested while 5 is being opened, 5 returns early above and
    // isLoading() stays true until 6 gets here.
    finishedId.store (id, std::memory_order_release);

    const auto fileId = request->fileId;
    const auto sourceId = request->sourceId;

    if (status == BufferedSampleReader::ready)
    {
        std::shared_ptr<SampleFile> opened = std::make_shared<SampleFile> (*reader->getItem());
        const auto lengthMs = reader->getLengthMs();
        const auto rate = reader->getSampleRate();
        report ([opened, lengthMs, rate] (SampleLoadListener& target) {
            target.sampleLoaded (*opened, lengthMs, opened->getTempo(), rate);
        });
        return;
    }

    // These failures end with the log entry: the listener isn't told, so no question about
    // removing the file is put.
    if (request->rendererMode || status == BufferedSampleReader::badSampleRate)
        return;

    const auto message = juce::String (status == BufferedSampleReader::noFrames
                                           ? TRANS ("Couldn't read ") + path + TRANS (". No audio data in file.")
                                           : TRANS ("Couldn't read ") + path)
                         + "\n\n" + TRANS ("Would you like to remove it from the library database?");
    // A std::function needs copyable captures, so the unique_ptr becomes a shared_ptr.
    std::shared_ptr<SampleFile> failed = std::move (item);
    report ([failed, fileId, sourceId, message] (SampleLoadListener& target) {
        target.sampleLoadFailed (*failed, fileId, sourceId, message);
    });
}

} // namespace vexa
