/*
 * Drives BufferedSampleReader with files written on the spot, whose samples are computed from
 * their frame numbers. Opening a mapped WAV loads one window, which the tests then widen by direct
 * calls or through a time-slice thread until the whole file is held. Other tests cover formats
 * decoded whole at opening, the preview fallback, the length cap, a header that promises too much,
 * and damaged files, each judged by the status that open returns.
 */
#include "engine/BufferedSampleReader.h"
#include "engine/EngineTestFiles.h"

#include <gtest/gtest.h>

namespace vexa
{

using namespace test;

namespace
{
// Each frame's value names the frame, so any misplaced read shows.
float frameValue (int, juce::int64 frame)
{
    // A ramp in steps of 1/32768 that restarts every 30000 frames: frame 0 gives -15000/32768,
    // about -0.458, and frame 15000 gives 0. The channel is ignored, so both sides of a stereo
    // file are equal.
    return (float) ((frame % 30000) - 15000) / 32768.0f;
}

class ReaderTest : public ::testing::Test
{
protected:
    ReaderTest() { formats.registerBasicFormats(); }

    // Compares channel 0 over start up to but not including end. The buffer is indexed by file
    // frame, not by offset into the window, so a window that starts late still sits at its own
    // frame numbers.
    bool holdsFileFrames (const BufferedSampleReader& reader, juce::int64 start, juce::int64 end)
    {
        for (auto frame = start; frame < end; ++frame)
            if (std::abs (reader.getAudio().getSample (0, (int) frame) - frameValue (0, frame)) > 1.0e-4f)
                return false;

        return true;
    }

    TempFolder folder;
    juce::AudioFormatManager formats;
};
} // namespace

TEST_F (ReaderTest, MappedFilesAreReadInContiguousWindows)
{
    // 0.25 s at 22050 Hz is less than the 8192-frame minimum read.
    const auto wav = writeWav (folder / "ramp.wav", 22050.0, 1, 100000, frameValue);
    BufferedSampleReader reader (formats);
    ASSERT_EQ (reader.open (*makeItem (wav), {}, 0, false, true), BufferedSampleReader::ready);
    EXPECT_TRUE (reader.isMemoryMapped());
    EXPECT_EQ (reader.getWindowStart(), 0);
    EXPECT_EQ (reader.getWindowEnd(), 8192);
    EXPECT_TRUE (holdsFileFrames (reader, 0, 8192));
    // Frame 8192 would be -6808/32768, about -0.21, had it been read; zero shows that the read
    // stopped at the window's end.
    EXPECT_EQ (reader.getAudio().getSample (0, 8192), 0.0f);

    // Past the window: extended back to touch it, one read, one window.
    reader.prefetchAround (10000.0 / 100000.0, true);
    // The position is a fraction of the length: 0.1 of 100000 is frame 10000, and 8192 frames from
    // there end at 18192. The gap from 8192 to 10000 is read too, which keeps the window in one
    // piece.
    EXPECT_EQ (reader.getWindowStart(), 0);
    EXPECT_EQ (reader.getWindowEnd(), 18192);
    EXPECT_TRUE (holdsFileFrames (reader, 0, 18192));

    // Inside the window: it grows at its end by the wanted amount.
    reader.ensureLoaded (18000, 100, true);
    // Frames 18000 to 18100 were already loaded, yet the window still grows, and by the 8192
    // minimum rather than the 100 asked for.
    EXPECT_EQ (reader.getWindowEnd(), 18192 + 8192);
    EXPECT_FALSE (reader.isFullyLoaded());

    reader.loadWhole();
    EXPECT_TRUE (reader.isFullyLoaded());
    EXPECT_TRUE (holdsFileFrames (reader, 0, 100000));
    EXPECT_EQ (reader.getLength(), 100000);
}

TEST_F (ReaderTest, AReverseStartReadsBackFromTheEndMarker)
{
    const auto wav = writeWav (folder / "ramp.wav", 22050.0, 2, 100000, frameValue);
    auto item = makeItem (wav);
    // Puts the end marker at frame 50000 of 100000.
    item->setEndPoint (0.5);
    BufferedSampleReader reader (formats);
    // The third argument is 1 for the reverse start, where the forward tests pass 0.
    ASSERT_EQ (reader.open (*item, {}, 1, false, true), BufferedSampleReader::ready);
    // 0.75 * 22050 is 16537.5, cut to 16537, so the window runs from 33463 to 50000.
    const auto backward = (juce::int64) (0.75 * 22050.0);
    EXPECT_EQ (reader.getWindowStart(), 50000 - backward);
    EXPECT_EQ (reader.getWindowEnd(), 50000);
    EXPECT_TRUE (holdsFileFrames (reader, 50000 - backward, 50000));
    EXPECT_EQ (reader.getNumChannels(), 2);
}

TEST_F (ReaderTest, RequestsAreServedByTheReaderThread)
{
    const auto wav = writeWav (folder / "ramp.wav", 22050.0, 1, 100000, frameValue);
    BufferedSampleReader reader (formats);
    ASSERT_EQ (reader.open (*makeItem (wav), {}, 0, false, true), BufferedSampleReader::ready);

    // Declared after the reader, so it is destroyed first and cannot outlive its client.
    juce::TimeSliceThread thread ("bufferedReaderThread");
    thread.addTimeSliceClient (&reader);
    thread.startThread();
    reader.request (BufferedSampleReader::playSlot, 40000, 1000, true);
    // These frames lie far beyond the 8192 loaded at opening, and the test itself loads nothing,
    // so only the reader thread can bring them in.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return reader.isLoaded (40000, 41000); }));
    reader.requestWhole();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return reader.isFullyLoaded(); }));
    // Stopped before the samples are compared, so no load is writing to the buffer meanwhile.
    thread.stopThread (1000);
    EXPECT_TRUE (holdsFileFrames (reader, 0, 100000));
}

TEST_F (ReaderTest, OtherFormatsAreDecodedWholeWhenOpened)
{
    const auto flac = writeFlac (folder / "ramp.flac", 44100.0, 1, 70000, frameValue);
    BufferedSampleReader reader (formats);
    ASSERT_EQ (reader.open (*makeItem (flac), {}, 0, false, true), BufferedSampleReader::ready);
    EXPECT_FALSE (reader.isMemoryMapped());
    EXPECT_TRUE (reader.isFullyLoaded());
    EXPECT_TRUE (holdsFileFrames (reader, 0, 70000));
}

TEST_F (ReaderTest, TheItemLearnsItsLengthTempoAndKeyClass)
{
    const auto wav = writeWav (folder / "four.wav", 1000.0, 1, 4000, frameValue);
    auto item = makeItem (wav, 0.0, 21); // F# min
    // Clears the length that makeItem may have set, so the 4000 ms below must come from the file:
    // 4000 frames at 1000 Hz.
    item->setLength (0);
    BufferedSampleReader reader (formats);
    ASSERT_EQ (reader.open (*item, {}, 0, false, true), BufferedSampleReader::ready);
    EXPECT_EQ (reader.getLengthMs(), 4000);
    // The item came in with tempo 0. Four seconds at 120 BPM are exactly 8 beats.
    EXPECT_EQ (reader.getItem()->getTempo(), 120.0);
    EXPECT_EQ (reader.getKeyClass(), 7);
}

TEST_F (ReaderTest, AMissingFileFallsBackToItsPreviewUnlessForbidden)
{
    const auto preview = writeWav (folder / "preview.wav", 22050.0, 1, 5000, frameValue);
    // This file is never written, so opening it must fail.
    auto item = makeItem (folder / "gone.wav");
    BufferedSampleReader reader (formats);
    EXPECT_EQ (reader.open (*item, preview, 0, false, true), BufferedSampleReader::ready);
    EXPECT_EQ (reader.getOpenedFile(), preview);

    // Only the last argument differs from the call above: false forbids the preview, and the open
    // reports noReader.
    BufferedSampleReader renderer (formats);
    EXPECT_EQ (renderer.open (*item, preview, 0, false, false), BufferedSampleReader::noReader);
}

TEST_F (ReaderTest, TenMinutesAreCappedAtThreeHundredSeconds)
{
    const auto wav = writeWav (folder / "long.wav", 44100.0, 1, 600 * 44100, constant (0.25f), 8);
    BufferedSampleReader reader (formats);
    ASSERT_EQ (reader.open (*makeItem (wav), {}, 0, false, true), BufferedSampleReader::ready);
    // 300 s * 44100 Hz, half of the 26460000 frames in the file. Fully loaded is then measured
    // against this capped length.
    EXPECT_EQ (reader.getLength(), 13230000);
    reader.loadWhole();
    EXPECT_TRUE (reader.isFullyLoaded());
    EXPECT_EQ (reader.getAudio().getNumSamples(), 13230000 + BufferedSampleReader::spareFrames);
}

// A compressed file whose header promises far more than it holds: the
// buffer grows with what the decoder gives, not with the promise.
TEST_F (ReaderTest, AHeaderLengthBeyondTheDataCostsNoMemory)
{
    const auto flac = writeFlac (folder / "promise.flac", 44100.0, 2, 44100, frameValue);
    juce::MemoryBlock bytes;
    flac.loadFileAsData (bytes);
    // The byte offsets below hold only if the stream starts with its marker.
    ASSERT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), 4), "fLaC");

    // STREAMINFO's 36-bit total sample count ends at byte 26.
    const juce::uint64 promised = 44100ull * 250;
    auto* total = static_cast<juce::uint8*> (bytes.getData()) + 21;
    // The upper half of this byte belongs to the field before the count and is kept; the lower
    // half takes the count's top four bits, here zero.
    total[0] = (juce::uint8) ((total[0] & 0xf0) | ((promised >> 32) & 0x0f));

    // The other 32 bits go in big-endian, with shifts of 24, 16, 8 and 0, giving 00 A8 3A 68.
    for (int i = 0; i < 4; ++i)
        total[1 + i] = (juce::uint8) (promised >> (8 * (3 - i)));

    flac.replaceWithData (bytes.getData(), bytes.getSize());

    BufferedSampleReader reader (formats);
    ASSERT_EQ (reader.open (*makeItem (flac), {}, 0, false, true), BufferedSampleReader::ready);
    EXPECT_GE (reader.getLength(), 44100);
    EXPECT_LE (reader.getAudio().getNumSamples(), 4 * BufferedSampleReader::decodeChunkFrames);
    EXPECT_TRUE (reader.isFullyLoaded());
    EXPECT_TRUE (holdsFileFrames (reader, 0, 44100));
}

TEST_F (ReaderTest, BadFilesGiveAStatusNeverACrash)
{
    const auto empty = folder / "empty.wav";
    empty.create();
    const auto text = folder / "text.wav";
    text.replaceWithText ("not audio at all");
    const auto good = writeWav (folder / "good.wav", 44100.0, 2, 44100, frameValue);
    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);
    const auto truncatedHeader = folder / "header.wav";
    // Thirty bytes end before the 36 that the RIFF header and a plain format chunk need.
    truncatedHeader.replaceWithData (bytes.getData(), 30);
    const auto truncatedData = folder / "data.wav";
    // Long enough to keep the header and some samples, so this one still opens.
    truncatedData.replaceWithData (bytes.getData(), 2000);
    const auto noFrames = writeWav (folder / "noframes.wav", 44100.0, 1, 0, frameValue);
    const auto noExtension = folder / "noextension";
    // Without an extension, only the content can tell the format.
    good.copyFileTo (noExtension);

    struct Case
    {
        juce::File file;
        BufferedSampleReader::Status status;
    };

    for (const auto& c : { Case { empty, BufferedSampleReader::noReader }, Case { text, BufferedSampleReader::noReader },
                           Case { truncatedHeader, BufferedSampleReader::noReader },
                           Case { noFrames, BufferedSampleReader::noFrames },
                           Case { truncatedData, BufferedSampleReader::ready },
                           Case { noExtension, BufferedSampleReader::ready },
                           Case { folder.get(), BufferedSampleReader::noReader } })
    {
        BufferedSampleReader reader (formats);
        EXPECT_EQ (reader.open (*makeItem (c.file), {}, 0, false, true), c.status) << c.file.getFileName();
        // Also called after a failed open, so a reader that holds no file has to cope with it.
        reader.loadWhole();
    }
}

} // namespace vexa
