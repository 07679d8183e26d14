#include "engine/BufferedSampleReader.h"

#include <algorithm>

namespace vexa
{

namespace
{
// A request packed in one word: valid bit, direction bit, 22 bits of count and
// 40 bits of frame (enough for 300 s at any rate a file can have).
constexpr juce::uint64 validBit = 1ull << 63;
constexpr juce::uint64 forwardBit = 1ull << 62;
constexpr int countShift = 40;
constexpr juce::uint64 countMask = (1ull << 22) - 1;
constexpr juce::uint64 frameMask = (1ull << countShift) - 1;

// Reads in pieces so a frame count always fits the format reader's int.
constexpr juce::int64 readChunkFrames = 1 << 20;
} // namespace

BufferedSampleReader::BufferedSampleReader (juce::AudioFormatManager& formatsToUse)
    : juce::TimeSliceClient(), formats (formatsToUse)
{
}

BufferedSampleReader::~BufferedSampleReader() = default;

juce::String BufferedSampleReader::extensionOf (const juce::String& path)
{
    const auto dot = path.lastIndexOfChar ('.');
    const auto separator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return dot > separator ? path.substring (dot) : juce::String();
}

BufferedSampleReader::Status BufferedSampleReader::open (const SampleFile& itemToOpen, const juce::File& previewFile,
                                                         int mode, bool wholeFile, bool previewAllowed)
{
    item = std::make_unique<SampleFile> (itemToOpen);
    playbackMode = mode;

    auto file = itemToOpen.getFile();

    if ((file.getFullPathName().isEmpty() || ! file.existsAsFile()) && previewAllowed)
        file = previewFile;

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return status = noReader;

    std::unique_ptr<juce::AudioFormatReader> newReader;
    juce::MemoryMappedAudioFormatReader* newMapped = nullptr;

    if (! wholeFile)
    {
        if (auto* format = formats.findFormatForFileExtension (extensionOf (file.getFullPathName())))
        {
            std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));

            if (mapped != nullptr && mapped->lengthInSamples > 0 && mapped->mapEntireFile())
            {
                newMapped = mapped.get();
                newReader = std::move (mapped);
            }
        }
    }

    if (newReader == nullptr)
        newReader.reset (formats.createReaderFor (file));

    // A name without a known extension: let every format look at the content.
    if (newReader == nullptr)
        if (auto stream = file.createInputStream())
            newReader.reset (formats.createReaderFor (std::move (stream)));

    if (newReader == nullptr)
        return status = noReader;

    formatReader = std::move (newReader);
    mappedReader = newMapped;
    memoryMapped = newMapped != nullptr;
    openedFile = file;
    fullyLoaded = false;

    if (formatReader->lengthInSamples <= 0 || formatReader->numChannels <= 0)
        return status = noFrames;

    sampleRate = formatReader->sampleRate;

    if (! (sampleRate > 0.0))
        return status = badSampleRate;

    const auto frames = formatReader->lengthInSamples;
    lengthMs = item->getLength() > 0 ? item->getLength() : (int) (frames * 1000 / (juce::int64) sampleRate);

    if (item->getLength() <= 0 && lengthMs > 0)
        item->setLength (lengthMs);

    if (item->getTempo() <= 0.0 && lengthMs > 0)
        item->estimateTempoFromLength();

    const auto key = item->getKey();
    keyClass = key >= SampleFile::firstKey && key <= SampleFile::lastKey ? (key - 1) / SampleFile::keysPerPitchClass + 1 : 0;

    length = std::min (frames, (juce::int64) (sampleRate * maxSeconds));
    rangeEnd = length;
    audio.setSize (juce::jlimit (1, maxChannels, (int) formatReader->numChannels), (int) length + spareFrames, false,
                   true, true);
    audio.clear();
    windowStart = 0;
    windowEnd = 0;

    if (! memoryMapped)
        ensureLoaded (0, length, true);
    else if (mode == 1 || mode == 3)
        ensureLoaded ((juce::int64) ((double) length * (item->isEndMarkerEnabled() ? item->getEndPoint() : 1.0)),
                      (juce::int64) (backwardOpenSeconds * sampleRate), false);
    else
        ensureLoaded ((juce::int64) ((double) length * item->getStartPoint()),
                      (juce::int64) (forwardOpenSeconds * sampleRate), true);

    return status = ready;
}

void BufferedSampleReader::ensureLoaded (juce::int64 frame, juce::int64 count, bool forward)
{
    if (formatReader == nullptr || length <= 0)
        return;

    const auto ws = windowStart.load();
    const auto we = windowEnd.load();

    if (ws == 0 && we == rangeEnd)
        return;

    const auto n = std::max (count, minimumReadFrames);
    juce::int64 start, end;

    if (forward)
    {
        start = frame;
        end = frame + n;
    }
    else
    {
        if (frame <= 0)
            return;

        start = std::max ((juce::int64) 0, frame - n);
        end = frame;
    }

    const auto wanted = end - start;

    if (start >= ws)
    {
        if (we >= end)
            return;

        if (start < we)
        {
            start = we;
            end = we + wanted;
        }
    }
    else if (end > ws && end <= we)
    {
        end = ws;
        start = ws - wanted;
    }

    start = std::max ((juce::int64) 0, start);
    end = std::min (end, rangeEnd);

    if (end <= start)
        return;

    const auto windowEmpty = ws == we;

    if (! windowEmpty && (end < ws || start > we))
    {
        if (end < ws)
            end = ws;
        else
            start = we - 1;
    }

    readRange (start, end);

    // Frames are written before the window that shows them is published.
    if (windowEmpty)
    {
        windowStart.store (start, std::memory_order_release);
        windowEnd.store (end, std::memory_order_release);
    }
    else
    {
        windowStart.store (std::min (ws, start), std::memory_order_release);
        windowEnd.store (std::max (we, end), std::memory_order_release);
    }

    if (windowStart.load() == 0 && windowEnd.load() == length)
        fullyLoaded.store (true, std::memory_order_release);
}

void BufferedSampleReader::readRange (juce::int64 start, juce::int64 end)
{
    const auto channels = audio.getNumChannels();
    float* destinations[maxChannels] {};

    for (auto position = start; position < end; position += readChunkFrames)
    {
        const auto frames = (int) std::min (readChunkFrames, end - position);

        for (int channel = 0; channel < channels; ++channel)
            destinations[channel] = audio.getWritePointer (channel, (int) position);

        formatReader->read (destinations, channels, position, frames);
    }
}

void BufferedSampleReader::prefetchAround (double fraction, bool forward)
{
    const auto frame = (juce::int64) ((double) length * fraction);

    if (frame < windowStart.load() || frame >= windowEnd.load())
        ensureLoaded (frame, prefetchFrames, forward);
}

void BufferedSampleReader::loadWhole()
{
    ensureLoaded (0, length, true);
}

void BufferedSampleReader::request (RequestSlot slot, juce::int64 frame, juce::int64 count, bool forward) noexcept
{
    const auto word = validBit | (forward ? forwardBit : 0)
                      | ((juce::uint64) juce::jlimit ((juce::int64) 0, (juce::int64) countMask, count) << countShift)
                      | ((juce::uint64) std::max ((juce::int64) 0, frame) & frameMask);
    requests[slot].store (word, std::memory_order_release);
}

int BufferedSampleReader::useTimeSlice()
{
    if (wholeRequested.exchange (false))
        loadWhole();

    for (auto& slot : requests)
    {
        const auto word = slot.exchange (0, std::memory_order_acq_rel);

        if ((word & validBit) != 0)
            ensureLoaded ((juce::int64) (word & frameMask), (juce::int64) ((word >> countShift) & countMask),
                          (word & forwardBit) != 0);
    }

    // Poll often while the sample is still partly on disk.
    return isFullyLoaded() ? 50 : 1;
}

bool BufferedSampleReader::isLoaded (juce::int64 first, juce::int64 end) const noexcept
{
    const auto ws = windowStart.load (std::memory_order_acquire);
    const auto we = windowEnd.load (std::memory_order_acquire);
    return first >= ws && end <= we;
}

int BufferedSampleReader::keyDistance (int from, int to) noexcept
{
    if (from == 0 || to == 0)
        return 0;

    auto d = to - from;

    if (d < -6)
        d += 12;
    else if (d > 6)
        d -= 12;

    return d;
}

} // namespace vexa
