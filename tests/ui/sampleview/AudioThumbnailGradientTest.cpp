/*
 * Checks the colours, redrawing, file reading and saved form of a waveform thumbnail. Thumb joins
 * a thumbnail with its own formats and cache: load() hands it a generated WAV file and runs the
 * message loop until the reading thread is through, and draw() renders it into an image whose
 * pixels the tests inspect. Because reading happens in the background, the tests that examine
 * pixels call load() first.
 */
#include "engine/EngineTestFiles.h"
#include "support/TestHelpers.h"
#include "ui/sampleview/AudioThumbnailGradient.h"

#include <gtest/gtest.h>

namespace vexa
{

using namespace test;

namespace
{
    // A thumbnail on its own cache, filled from a file on the cache's thread.
    struct Thumb
    {
        juce::AudioFormatManager formats;
        juce::AudioThumbnailCache cache { 5 };
        // Refers to the formats and the cache, so it is declared after them and destroyed before
        // them.
        AudioThumbnailGradient thumbnail { 64, formats, cache };

        // Without registered formats, createReaderFor() would find no reader and load() would
        // return false.
        Thumb() { formats.registerBasicFormats(); }

        // Waits until every frame read (up to the five-minute limit) is stored.
        bool load (const juce::File& file)
        {
            // The thumbnail takes ownership of the source. The true makes the file's modification
            // time part of the hash that identifies it in the cache.
            thumbnail.setSource (new juce::FileInputSource (file, true));
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            if (reader == nullptr)
                return false;
            // The second reader serves only to find the expected length. Ten minutes at 8000 Hz
            // are 4,800,000 frames, but the limit is 8000 * 300 = 2,400,000, and waiting for more
            // would time out.
            const auto frames = juce::jmin (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 300.0));
            return runMessageLoopUntil ([this, frames]
                                        { return thumbnail.getNumSamplesFinished() >= frames; },
                                        20000);
        }

        // A negative end stands for the end of the file. Width and height are logical: 200 by 40
        // at scale 2 gives an image of 400 by 80 pixels, while the thumbnail is still asked to
        // fill 200 by 40.
        juce::Image draw (int width, int height, double start = 0.0, double end = -1.0, float scale = 1.0f)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            thumbnail.drawChannels (g, { 0, 0, width, height }, start, end < 0.0 ? thumbnail.getTotalLength() : end, 1.0f);
            return image;
        }
    };

    // Compares each colour channel separately and ignores alpha. The channel values are promoted
    // to int before the subtraction, so a negative difference does not wrap.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
} // namespace

TEST (AudioThumbnailGradient, ColoursRunFromRedThroughPurpleToBlueAndGreyOutsideTheMarkers)
{
    const struct
    {
        double position, start, end, fadeIn, fadeOut;
        juce::uint32 expected;
    } cases[] = {
        { 0.0001, 0.0, 1.0, 0.0, 0.0, AudioThumbnailGradient::startColour },
        { 0.5, 0.0, 1.0, 0.0, 0.0, AudioThumbnailGradient::middleColour },
        { 0.9999, 0.0, 1.0, 0.0, 0.0, AudioThumbnailGradient::endColour },
        { 0.2, 0.25, 1.0, 0.0, 0.0, AudioThumbnailGradient::outsideColour },
        { 0.8, 0.0, 0.75, 0.0, 0.0, AudioThumbnailGradient::outsideColour },
        { 0.0, 0.0, 1.0, 0.0, 0.0, AudioThumbnailGradient::outsideColour },        // on the marker itself
        { 0.2500001, 0.25, 1.0, 0.5, 0.0, AudioThumbnailGradient::outsideColour }, // start of a fade-in: all grey
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        EXPECT_TRUE (near (AudioThumbnailGradient::columnColour (c.position, c.start, c.end, c.fadeIn, c.fadeOut), juce::Colour (c.expected)))
            << AudioThumbnailGradient::columnColour (c.position, c.start, c.end, c.fadeIn, c.fadeOut).toDisplayString (true);
    }

    // Half-way through a fade the colour is half-way to grey.
    const auto plain = AudioThumbnailGradient::columnColour (0.3, 0.2, 1.0, 0.0, 0.0);
    // The fade-in runs from 0.2 to 0.4, so position 0.3 is (0.3 - 0.2) / 0.2 = 0.5 of the way
    // through.
    const auto faded = AudioThumbnailGradient::columnColour (0.3, 0.2, 1.0, 0.2, 0.0);
    EXPECT_TRUE (near (faded, plain.interpolatedWith (juce::Colour (AudioThumbnailGradient::outsideColour), 0.5f), 3));
    // The fade-out runs from 0.8 to 1.0, so 0.9 again lies half-way.
    const auto fadedOut = AudioThumbnailGradient::columnColour (0.9, 0.0, 1.0, 0.0, 0.2);
    EXPECT_TRUE (near (fadedOut, AudioThumbnailGradient::columnColour (0.9, 0.0, 1.0, 0.0, 0.0).interpolatedWith (juce::Colour (AudioThumbnailGradient::outsideColour), 0.5f), 3));
}

TEST (AudioThumbnailGradient, DrawsTheFileInTheGradientAndGreyOutsideTheMarkers)
{
    // Declared before the thumbnail and thus destroyed after it, so the file stays in place as
    // long as something may read it.
    TempFolder folder;
    Thumb t;
    ASSERT_TRUE (t.load (writeWav (folder / "steady.wav", 48000.0, 1, 48000, sine (1000.0, 48000.0, 0.8f))));

    // The half-height is 30 pixels, so a level of 0.8 reaches 24 pixels from the centre, about
    // rows 6 to 54, and row 1 stays transparent.
    constexpr int width = 400, height = 60;
    t.thumbnail.setMarkersAndFades (0.0, 1.0, 0.0f, 0.0f);
    auto image = t.draw (width, height);
    const auto mid = height / 2;
    // Column 1 is used because column 0 lies on the start marker itself, where the colour is grey.
    EXPECT_TRUE (near (image.getPixelAt (1, mid), juce::Colour (AudioThumbnailGradient::startColour), 16)) << image.getPixelAt (1, mid).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (width / 2, mid), juce::Colour (AudioThumbnailGradient::middleColour), 16));
    EXPECT_TRUE (near (image.getPixelAt (width - 2, mid), juce::Colour (AudioThumbnailGradient::endColour), 16));
    // The bar's height follows the level: nothing above 0.8 of the half-height.
    EXPECT_EQ (image.getPixelAt (width / 2, 1).getAlpha(), 0);

    // In 400 columns these markers fall at 100 and 300. Columns 10, 90, 320 and 390 lie outside,
    // and 200 is the middle of both the file and the marked part.
    t.thumbnail.setMarkersAndFades (0.25, 0.75, 0.0f, 0.0f);
    image = t.draw (width, height);
    for (const auto x : { 10, 90, 320, 390 })
        EXPECT_TRUE (near (image.getPixelAt (x, mid), juce::Colour (AudioThumbnailGradient::outsideColour), 2)) << x;
    EXPECT_TRUE (near (image.getPixelAt (width / 2, mid), juce::Colour (AudioThumbnailGradient::middleColour), 16));
}

TEST (AudioThumbnailGradient, KeepsItsImageUntilAnInputChanges)
{
    TempFolder folder;
    Thumb t;
    ASSERT_TRUE (t.load (writeWav (folder / "tone.wav", 8000.0, 2, 16000, sine (100.0, 8000.0))));
    t.draw (200, 40);
    const auto first = t.thumbnail.getImageRedrawCount();
    // Loading finished after a clear: the next few paints settle.
    for (int i = 0; i < 6; ++i)
        t.draw (200, 40);
    // Taken only after the extra paints, so that the exact counts below do not depend on how
    // reading and painting interleaved.
    const auto settled = t.thumbnail.getImageRedrawCount();
    EXPECT_GE (settled, first);
    t.draw (200, 40);
    EXPECT_EQ (t.thumbnail.getImageRedrawCount(), settled);

    t.thumbnail.setMarkersAndFades (0.1, 1.0, 0.0f, 0.0f);
    t.draw (200, 40);
    EXPECT_EQ (t.thumbnail.getImageRedrawCount(), settled + 1);
    t.thumbnail.setMarkersAndFades (0.1, 1.0, 0.05f, 0.0f);
    t.draw (200, 40);
    EXPECT_EQ (t.thumbnail.getImageRedrawCount(), settled + 2);
    // Another display scale (the window moved to another monitor) redraws at its physical width.
    const auto scaled = t.draw (200, 40, 0.0, -1.0, 2.0f);
    EXPECT_EQ (t.thumbnail.getImageRedrawCount(), settled + 3);
    EXPECT_EQ (scaled.getWidth(), 400);
    // The last physical column would be empty if the waveform had been drawn only 200 pixels wide.
    // Row 20 of 80 is the middle of the upper of the two channels.
    EXPECT_GT (scaled.getPixelAt (399, 20).getAlpha(), 0);
    // Both the time range and the scale differ from the last paint, yet this counts as one redraw.
    t.draw (200, 40, 0.5, 1.0);
    EXPECT_EQ (t.thumbnail.getImageRedrawCount(), settled + 4);
}

// The reading thread starts at once: what it reads first must not be lost
// while the thumbnail is still being set up for the file.
TEST (AudioThumbnailGradient, DrawsEveryPartOfTheFileOnceRead)
{
    TempFolder folder;
    const auto file = writeWav (folder / "loop.wav", 44100.0, 2, 44100 * 4, sine (1000.0, 44100.0, 0.8f));
    // The outcome depends on thread timing, so the load is repeated. Each attempt has a new Thumb
    // with an empty cache, which forces the file to be read again.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        SCOPED_TRACE (attempt);
        Thumb t;
        ASSERT_TRUE (t.load (file));
        const auto image = t.draw (300, 40);
        int empty = 0;
        // Each of the 300 columns covers 4 s / 300, about 13 ms or 13 cycles of the tone, so a
        // column without a bar means lost data. Row 10 is the middle of the upper channel's
        // 20-pixel band.
        for (int x = 0; x < 300; ++x)
            empty += image.getPixelAt (x, 10).getAlpha() == 0 ? 1 : 0;
        ASSERT_EQ (empty, 0);
    }
}

TEST (AudioThumbnailGradient, ShowsOnlyTheFirstFiveMinutesOfALongFile)
{
    TempFolder folder;
    Thumb t;
    ASSERT_TRUE (t.load (writeWav (folder / "ten minutes.wav", 8000.0, 1, 8000 * 600, constant (0.5f))));
    // The total length is cut to the limit as well and does not report the file's 600 seconds.
    EXPECT_DOUBLE_EQ (t.thumbnail.getTotalLength(), 300.0);
    EXPECT_EQ (t.thumbnail.getNumSamplesFinished(), 8000 * 300);
}

TEST (AudioThumbnailGradient, ReadsOddFilesWithoutFailing)
{
    TempFolder folder;
    const struct
    {
        const char* name;
        double rate;
        int channels;
        juce::int64 frames;
    } cases[] = {
        { "one frame", 48000.0, 1, 1 },
        { "tenth of a second", 44100.0, 2, 4410 },
        { "eight channels", 48000.0, 8, 48000 },
        { "eight kilohertz", 8000.0, 1, 8000 },
        { "192 kilohertz", 192000.0, 2, 192000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Thumb t;
        // At a sixteenth of the sample rate, one cycle takes 16 frames at any rate, so the files
        // with more than 16 frames contain a full cycle and reach the level of 0.5 checked below.
        const auto file = writeWav (folder / (juce::String (c.name) + ".wav"), c.rate, c.channels, c.frames, sine (c.rate / 16.0, c.rate, 0.5f));
        ASSERT_TRUE (t.load (file));
        EXPECT_EQ (t.thumbnail.getNumChannels(), c.channels);
        EXPECT_NEAR (t.thumbnail.getTotalLength(), (double) c.frames / c.rate, 1.0e-9);
        // With 16 rows per channel, the middle of channel ch is row ch * 16 + 8; for the last of
        // eight channels that is row 120 of 128.
        const auto image = t.draw (120, 16 * c.channels);
        // Each channel gets its own band with its bar in the middle.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_GT (image.getPixelAt (c.frames > 1 ? 60 : 0, ch * 16 + 8).getAlpha(), 0) << ch;
        float low = 0.0f, high = 0.0f;
        t.thumbnail.getApproximateMinMax (0.0, t.thumbnail.getTotalLength(), 0, low, high);
        if (c.frames > 16)
        {
            EXPECT_NEAR (high, 0.5f, 0.02f);
            EXPECT_NEAR (t.thumbnail.getApproximatePeak(), 0.5f, 0.02f);
        }
    }

    // Not audio at all: nothing to draw, nothing thrown.
    Thumb t;
    const auto junk = folder / "junk.wav";
    junk.replaceWithText ("RIFF and nothing else");
    EXPECT_FALSE (t.thumbnail.setSource (new juce::FileInputSource (junk, true)));
    EXPECT_EQ (t.thumbnail.getNumChannels(), 0);
    EXPECT_EQ (t.thumbnail.getTotalLength(), 0.0);
}

TEST (AudioThumbnailGradient, SavesAndLoadsTheFrameworkFormatAndDrawsACachedFileAtOnce)
{
    TempFolder folder;
    const auto file = writeWav (folder / "tone.wav", 8000.0, 2, 8000 * 3, sine (50.0, 8000.0, 0.7f));
    Thumb t;
    ASSERT_TRUE (t.load (file));

    juce::MemoryOutputStream saved;
    t.thumbnail.saveTo (saved);
    // The header is read at fixed byte offsets in little-endian order. The 64-bit value at offset
    // 8 is the length in frames, 3 * 8000 = 24000.
    const auto* bytes = static_cast<const char*> (saved.getData());
    EXPECT_EQ (juce::String (bytes, 4), "jatm");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 512u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (bytes + 8), (juce::uint64) 24000);
    const auto points = (int) juce::ByteOrder::littleEndianInt (bytes + 24);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 28), 2u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 32), 8000u);
    // A header of 52 bytes is followed by two bytes per point and channel. With 47 points and two
    // channels that makes 52 + 47 * 2 * 2 = 240 bytes.
    EXPECT_EQ (saved.getDataSize(), (size_t) (52 + points * 2 * 2));

    Thumb copy;
    // The false means the stream does not copy the data, so saved has to outlive it.
    juce::MemoryInputStream in (saved.getData(), saved.getDataSize(), false);
    ASSERT_TRUE (copy.thumbnail.loadFrom (in));
    EXPECT_EQ (copy.thumbnail.getNumChannels(), 2);
    EXPECT_NEAR (copy.thumbnail.getTotalLength(), 3.0, 1.0e-9);
    EXPECT_NEAR (copy.thumbnail.getApproximatePeak(), t.thumbnail.getApproximatePeak(), 1.0e-6);

    juce::MemoryInputStream notOurs ("RIFFxxxx", 8, false);
    EXPECT_FALSE (copy.thumbnail.loadFrom (notOurs));

    // The same file again through the same cache: loaded without a reading phase.
    t.thumbnail.setSource (new juce::FileInputSource (file, true));
    // Checked straight after setSource(), without running the message loop, so the data has to
    // come from the cache entry left by the first load.
    EXPECT_TRUE (t.thumbnail.isFullyLoaded());
    EXPECT_EQ (t.thumbnail.getNumChannels(), 2);
}

} // namespace vexa
