#pragma once

#include "state/SampleFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace vexa
{

class WatchedInputStream;

// One library sample held in memory for the preview engine: one buffer as
// long as the sample (at most 300 s), indexed by absolute frame and filled in
// contiguous windows. Memory-mapped formats (WAV, AIFF) are read window by
// window; other formats are decoded whole when opened. Files are opened
// through AudioFileOpener's checks; the buffer never holds more frames than the
// file does, and every sample read is finite and within the opener's bound.
//
// Threads: open() runs on the loader thread before the reader is handed to the
// audio thread. From then on only the "bufferedReaderThread" writes it, serving
// the requests the voice and the marker setters post (lock-free); the audio
// thread reads the frames of the published window and nothing else.
class BufferedSampleReader : public juce::TimeSliceClient
{
public:
    enum Status
    {
        noReader = 0,
        noFrames = 1,
        badSampleRate = 2,
        ready = 3
    };

    static constexpr double maxSeconds = 300.0;
    static constexpr juce::int64 minimumReadFrames = 8192;
    // Spare frames past the end let the voice interpolate past the last frame.
    static constexpr int spareFrames = 4;
    // Only the first two channels of a file are played.
    static constexpr int maxChannels = 2;
    static constexpr double forwardOpenSeconds = 0.25;
    static constexpr double backwardOpenSeconds = 0.75;
    static constexpr juce::int64 prefetchFrames = 1024;
    // Frames decoded at a time when a file is decoded whole: more than any
    // decoder holds back once its input is used up.
    static constexpr juce::int64 decodeChunkFrames = 1 << 17;

    // Request slots: the voice's play position, the region a loop jumps to,
    // and the marker prefetches of the message thread.
    enum RequestSlot
    {
        playSlot = 0,
        jumpSlot = 1,
        markerSlot = 2,
        numSlots = 3
    };

    explicit BufferedSampleReader (juce::AudioFormatManager& formats);
    ~BufferedSampleReader() override;

    // Opens the item's file (or previewFile when the item's file is missing and
    // a preview is allowed) and reads its first window.
    Status open (const SampleFile& item, const juce::File& previewFile, int playbackMode, bool wholeFile,
                 bool previewAllowed);

    // Makes sure the window covers the wanted frames (at least 8192 are read).
    // Loader or reader thread only (or any single thread in a test).
    void ensureLoaded (juce::int64 frame, juce::int64 count, bool forward);
    void prefetchAround (double fraction, bool forward);
    void loadWhole();

    // Any thread, lock-free: asks the reader thread to load this range soon.
    void request (RequestSlot slot, juce::int64 frame, juce::int64 count, bool forward) noexcept;
    void requestWhole() noexcept { wholeRequested.store (true); }
    // Serves the posted requests; what the reader thread runs.
    int useTimeSlice() override;

    // Whether [first, end) lies in the loaded window. Lock-free.
    bool isLoaded (juce::int64 first, juce::int64 end) const noexcept;

    Status getStatus() const noexcept { return status; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return audio.getNumChannels(); }
    juce::int64 getLength() const noexcept { return length; }
    const juce::AudioBuffer<float>& getAudio() const noexcept { return audio; }
    juce::int64 getWindowStart() const noexcept { return windowStart.load (std::memory_order_acquire); }
    juce::int64 getWindowEnd() const noexcept { return windowEnd.load (std::memory_order_acquire); }
    bool isFullyLoaded() const noexcept { return fullyLoaded.load (std::memory_order_acquire); }
    bool isMemoryMapped() const noexcept { return memoryMapped; }
    const juce::File& getOpenedFile() const noexcept { return openedFile; }
    // Why the last open found no usable audio, for the log; empty otherwise.
    const juce::String& getProblem() const noexcept { return problem; }

    int getKeyClass() const noexcept { return keyClass.load(); }
    void setKeyClass (int pitchClass) noexcept { keyClass.store (pitchClass); }
    // Semitones from one pitch class to another, -6..6; 0 when either is 0.
    static int keyDistance (int from, int to) noexcept;

    // The item as opened, with its length, tempo and rate filled in when unknown.
    const SampleFile* getItem() const noexcept { return item.get(); }
    int getLengthMs() const noexcept { return lengthMs; }

    // A number the owner gives each load, to tell readers apart.
    juce::int64 loadId = 0;

private:
    void readRange (juce::int64 start, juce::int64 end);
    // Decodes from the start into a buffer grown as frames arrive, up to
    // limit or until the stream has run dry; returns the frames held.
    juce::int64 decodeWhole (int channels, juce::int64 limit, const WatchedInputStream* stream);

    juce::AudioFormatManager& formats;
    std::unique_ptr<juce::AudioFormatReader> formatReader;
    juce::MemoryMappedAudioFormatReader* mappedReader = nullptr;
    std::unique_ptr<SampleFile> item;
    juce::File openedFile;
    juce::String problem;
    juce::AudioBuffer<float> audio;

    Status status = noReader;
    double sampleRate = 0.0;
    juce::int64 length = 0;
    juce::int64 rangeEnd = 0;
    int lengthMs = 0;
    int playbackMode = 0;
    bool memoryMapped = false;

    std::atomic<juce::int64> windowStart { 0 }, windowEnd { 0 };
    std::atomic<bool> fullyLoaded { false };
    std::atomic<bool> wholeRequested { false };
    std::atomic<int> keyClass { 0 };
    std::atomic<juce::uint64> requests[numSlots] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferedSampleReader)
};

} // namespace vexa
