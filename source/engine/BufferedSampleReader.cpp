/*
 * Loads one audio sample into a float buffer and tracks which stretch of it is filled. open picks
 * a file and a format reader, then either decodes everything through decodeWhole or sizes the
 * buffer for the full length and fills a first window through ensureLoaded. Later ranges arrive as
 * packed words from request, are taken out by useTimeSlice and go to ensureLoaded, which widens
 * the window so that it stays one unbroken stretch. Both routes read through readRange, and the
 * window is widened only after the frames are written, which isLoaded relies on.
 */
#include "engine/BufferedSampleReader.h"

#include "indexing/AudioFileOpener.h"
#include "indexing/WatchedInputStream.h"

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

BufferedSampleReader::Status BufferedSampleReader::open (const SampleFile& itemToOpen, const juce::File& previewFile,
                                                         int mode, bool wholeFile, bool previewAllowed)
{
    // A private copy, so the length and tempo filled in below do not touch the caller's item.
    item = std::make_unique<SampleFile> (itemToOpen);
    playbackMode = mode;

    auto file = itemToOpen.getFile();

    if ((file.getFullPathName().isEmpty() || ! file.existsAsFile()) && previewAllowed)
        file = previewFile;

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return status = noReader;

    // Every file goes through the opener's checks: the mapped reader of the
    // file's own format when a window-by-window read is wanted, else the
    // reader of its extension, then of the format its content shows.
    AudioFileOpener opener (formats);
    AudioFileOpener::Opened opened;

    if (! wholeFile)
        opened = opener.openMapped (file);

    WatchedInputStream* watched = nullptr;

    // A mapped attempt that was refused for a stated reason is not tried again with a stream; it
    // falls through to the status switch.
    if (opened.reader == nullptr && opened.refusal == AudioFileOpener::Refusal::none)
    {
        std::unique_ptr<juce::InputStream> stream (file.createInputStream());

        if (stream != nullptr)
        {
            auto wrapper = std::make_unique<WatchedInputStream> (std::move (stream));
            // Ownership of the stream moves to the opener on the next line, so a plain pointer is
            // kept for decodeWhole to see when the input runs dry.
            watched = wrapper.get();
            opened = opener.open (file, std::move (wrapper));
        }
        else
        {
            opened = opener.open (file, nullptr);
        }
    }

    problem = opened.problem;

    if (opened.reader == nullptr)
    {
        switch (opened.refusal)
        {
            case AudioFileOpener::Refusal::noFrames:
                return status = noFrames;
            case AudioFileOpener::Refusal::sampleRate:
                return status = badSampleRate;
            default:
                return status = noReader;
        }
    }

    formatReader = std::move (opened.reader);
    mappedReader = opened.memoryMapped ? static_cast<juce::MemoryMappedAudioFormatReader*> (formatReader.get()) : nullptr;
    memoryMapped = opened.memoryMapped;
    openedFile = file;
    fullyLoaded = false;
    sampleRate = formatReader->sampleRate;

    // Never more frames than the file can hold, whatever its header says.
    auto frames = opened.trustedFrames;
    // At 44100 Hz the cap is 13230000 frames. frames itself stays uncapped, so lengthMs can report
    // more than the buffer holds.
    length = std::min (frames, (juce::int64) (sampleRate * maxSeconds));
    const auto channels = juce::jlimit (1, maxChannels, (int) formatReader->numChannels);
    windowStart = 0;
    windowEnd = 0;

    if (memoryMapped)
    {
        // Sized for the full length at once, so later windows fill in place and the sample
        // pointers never move under the audio thread. Clearing leaves the spare frames silent.
        audio.setSize (channels, (int) length + spareFrames, false, true, true);
        audio.clear();
    }
    else
    {
        // The stream ran dry while the header opened: that was the reader
        // looking at the end.
        if (watched != nullptr)
            watched->ranDry = false;

        const auto decoded = decodeWhole (channels, length, watched);

        if (decoded < length)
            frames = length = decoded;
    }

    // Set after a short decode has lowered length, and before ensureLoaded, which clips its reads
    // to it.
    rangeEnd = length;
    lengthMs = item->getLength() > 0 ? item->getLength() : (int) (frames * 1000 / (juce::int64) sampleRate);

    if (item->getLength() <= 0 && lengthMs > 0)
        item->setLength (lengthMs);

    if (item->getTempo() <= 0.0 && lengthMs > 0)
        item->estimateTempoFromLength();

    // Class 0 stands for a key outside the valid range, and keyDistance answers 0 for it.
    const auto key = item->getKey();
    keyClass = key >= SampleFile::firstKey && key <= SampleFile::lastKey ? (key - 1) / SampleFile::keysPerPitchClass + 1 : 0;

    // A decoded file is published whole. A mapped one starts with the part heard first: modes 1
    // and 3 load backwards from the end marker, others forwards from the start point. With 441000
    // frames at 44100 Hz and a start point of 0.5, that is frames 220500 to 231525.
    if (! memoryMapped)
    {
        windowEnd.store (length, std::memory_order_release);
        fullyLoaded.store (true, std::memory_order_release);
    }
    else if (mode == 1 || mode == 3)
        ensureLoaded ((juce::int64) ((double) length * (item->isEndMarkerEnabled() ? item->getEndPoint() : 1.0)),
                      (juce::int64) (backwardOpenSeconds * sampleRate), false);
    else
        ensureLoaded ((juce::int64) ((double) length * item->getStartPoint()),
                      (juce::int64) (forwardOpenSeconds * sampleRate), true);

    return status = ready;
}

juce::int64 BufferedSampleReader::decodeWhole (int channels, juce::int64 limit, const WatchedInputStream* stream)
{
    // The buffer grows with what the decoder really gives, so a length the
    // header made up costs no memory: once the stream has run dry, one more
    // chunk takes what the decoder still holds, and the decode ends there.
    audio.setSize (channels, (int) std::min (limit, decodeChunkFrames) + spareFrames, false, true, true);
    audio.clear();
    juce::int64 decoded = 0;
    bool lastChunk = false;

    while (decoded < limit)
    {
        const auto end = std::min (decoded + decodeChunkFrames, limit);

        if (end + spareFrames > audio.getNumSamples())
        {
            // At least doubling keeps the number of copies low. With a limit of 500000, the room
            // for frames goes from 131072 to 262152 and then 500000, plus the spare frames each
            // time.
            const auto grown = std::min (limit, std::max (end, 2 * (juce::int64) audio.getNumSamples()));
            audio.setSize (channels, (int) grown + spareFrames, true, true, true);
        }

        readRange (decoded, end);
        decoded = end;

        if (lastChunk)
            break;

        // Looked at after the read and acted on after the next one, which gives the decoder its
        // one extra chunk.
        lastChunk = stream != nullptr && stream->ranDry;
    }

    return decoded;
}

void BufferedSampleReader::ensureLoaded (juce::int64 frame, juce::int64 count, bool forward)
{
    if (formatReader == nullptr || length <= 0)
        return;

    const auto ws = windowStart.load();
    const auto we = windowEnd.load();

    if (ws == 0 && we == rangeEnd)
        return;

    // Small requests are rounded up, so a prefetch of 1024 frames reads 8192.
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

        // The request starts inside the window and runs past its end, so the full amount is read
        // from that end on. With a window of 0 to 10000, frame 9000 and 8192 frames, it reads
        // 10000 to 18192.
        if (start < we)
        {
            start = we;
            end = we + wanted;
        }
    }
    else if (end > ws && end <= we)
    {
        // The mirror case, for a request reaching into the window from below: the full amount is
        // read just before it. A request that overhangs the window on both sides is left as it is
        // and read in one go.
        end = ws;
        start = ws - wanted;
    }

    start = std::max ((juce::int64) 0, start);
    end = std::min (end, rangeEnd);

    if (end <= start)
        return;

    const auto windowEmpty = ws == we;

    // A request apart from the window is stretched to meet it, because two bounds can describe
    // only one stretch without holes.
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
        // The start goes first: until the end follows, the pair still describes no loaded frame.
        windowStart.store (start, std::memory_order_release);
        windowEnd.store (end, std::memory_order_release);
    }
    else
    {
        // The bounds only move outwards, so a thread that sees one new and one old bound still
        // sees loaded frames only.
        windowStart.store (std::min (ws, start), std::memory_order_release);
        windowEnd.store (std::max (we, end), std::memory_order_release);
    }

    if (windowStart.load() == 0 && windowEnd.load() == length)
        fullyLoaded.store (true, std::memory_order_release);
}

// The buffer must already reach end, and its channel count must not exceed maxChannels; open sees
// to both.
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

        // A damaged file's samples are never played as they are.
        for (int channel = 0; channel < channels; ++channel)
            AudioFileOpener::sanitise (destinations[channel], frames);
    }
}

void BufferedSampleReader::prefetchAround (double fraction, bool forward)
{
    const auto frame = (juce::int64) ((double) length * fraction);

    // A frame already in the window triggers no read, however close it is to the edge.
    if (frame < windowStart.load() || frame >= windowEnd.load())
        ensureLoaded (frame, prefetchFrames, forward);
}

void BufferedSampleReader::loadWhole()
{
    ensureLoaded (0, length, true);
}

void BufferedSampleReader::request (RequestSlot slot, juce::int64 frame, juce::int64 count, bool forward) noexcept
{
    // The count field ends at 4194303 frames, about 87 s at 48 kHz, and longer requests are cut to
    // that; loading everything therefore has its own flag. Each slot holds one word, so a newer
    // request replaces one not yet served.
    const auto word = validBit | (forward ? forwardBit : 0)
                      | ((juce::uint64) juce::jlimit ((juce::int64) 0, (juce::int64) countMask, count) << countShift)
                      | ((juce::uint64) std::max ((juce::int64) 0, frame) & frameMask);
    requests[slot].store (word, std::memory_order_release);
}

int BufferedSampleReader::useTimeSlice()
{
    // Served first: once the whole sample is in, the slot requests below return from ensureLoaded
    // at once.
    if (wholeRequested.exchange (false))
        loadWhole();

    for (auto& slot : requests)
    {
        // Taking the word and clearing the slot is one atomic step, so a request posted meanwhile
        // waits for the next round. The valid bit tells a request for frame 0 from an empty slot.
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

    // Takes the shorter way round the octave: 1 to 12 gives 11, which becomes -1, and 10 to 2
    // gives -8, which becomes 4. A distance of exactly six keeps its sign.
    auto d = to - from;

    if (d < -6)
        d += 12;
    else if (d > 6)
        d -= 12;

    return d;
}

} // namespace vexa
