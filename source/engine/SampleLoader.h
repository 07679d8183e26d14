#pragma once

#include "engine/BufferedSampleReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vexa
{

class MainLog;
class SampleLoadListener;

// Opens and decodes the preview engine's samples on the "sample loader"
// thread and hands each ready reader to the audio thread through one atomic
// slot; readers the audio thread retires come back through a lock-free queue
// and are freed here, never on the audio thread. Owns the
// "bufferedReaderThread" that fills the readers' windows.
// queue(), cancel(), setListener() and the newest-reader queries: message
// thread. takeReady(), retire() and the ids: any thread, lock-free.
class SampleLoader : private juce::Thread
{
public:
    explicit SampleLoader (MainLog& log);
    ~SampleLoader() override;

    struct Request
    {
        const SampleFile* item = nullptr;
        juce::File previewFile;
        int playbackMode = 0;
        bool wholeFile = false;
        bool previewAllowed = true;
        bool rendererMode = false;
        int fileId = -1;
        int sourceId = -1;
    };

    // Returns the load's id; later loads supersede earlier ones.
    juce::int64 queue (const Request& request);
    // Drops every load not yet handed over.
    void cancel();
    void setListener (SampleLoadListener* newListener) { listener = newListener; }

    // Audio thread.
    BufferedSampleReader* takeReady() noexcept;
    void retire (BufferedSampleReader* reader) noexcept;

    juce::int64 getRequestedId() const noexcept { return requestedId.load (std::memory_order_acquire); }
    juce::int64 getFinishedId() const noexcept { return finishedId.load (std::memory_order_acquire); }
    bool isLoading() const noexcept { return getFinishedId() < getRequestedId(); }

    // The reader of the newest successful load, kept alive while held.
    std::shared_ptr<BufferedSampleReader> getNewestReader() const;
    // Whether the latest load asked for opened its file.
    bool isRequestedLoadReady() const;

    // Waits (off the audio thread) until the loader has nothing queued. For
    // offline rendering and tests.
    bool waitUntilIdle (int timeoutMs);

private:
    void run() override;
    void load (std::unique_ptr<Request> request, std::unique_ptr<SampleFile> item, juce::int64 id);
    void freeRetired();
    void release (BufferedSampleReader* reader);
    void report (std::function<void (SampleLoadListener&)> call);

    MainLog& log;
    juce::AudioFormatManager formats;
    juce::TimeSliceThread readerThread { "bufferedReaderThread" };

    std::mutex jobLock;
    std::unique_ptr<Request> job;
    std::unique_ptr<SampleFile> jobItem;
    juce::int64 jobId = 0;

    mutable std::mutex registryLock;
    std::vector<std::shared_ptr<BufferedSampleReader>> registry;
    juce::int64 newestId = 0;

    std::atomic<BufferedSampleReader*> ready { nullptr };
    static constexpr int retiredCapacity = 16;
    juce::AbstractFifo retiredFifo { retiredCapacity };
    BufferedSampleReader* retired[retiredCapacity] {};

    std::atomic<juce::int64> requestedId { 0 }, finishedId { 0 };
    std::atomic<SampleLoadListener*> listener { nullptr };
    juce::WaitableEvent wake;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleLoader)
};

} // namespace vexa
