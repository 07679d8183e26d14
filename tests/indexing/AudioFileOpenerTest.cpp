#include "indexing/AudioFileAnalyser.h"
#include "indexing/AudioFileOpener.h"
#include "support/AudioFixtures.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vexa
{

namespace
{
    AnalysisResult analyse (const juce::File& file)
    {
        AudioFileAnalyser analyser;
        AnalysisResult r;
        r.length = -1.0;
        r.peakLevel = -1.0;
        analyser.doAnalysis (file, r);
        return r;
    }

    AudioFileOpener::Opened openFile (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return AudioFileOpener (formats).open (file);
    }

    void writeNoise (const juce::File& file, int seed, size_t size = 64 * 1024)
    {
        juce::Random random (seed);
        juce::MemoryBlock bytes (size);

        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) random.nextInt (256);

        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    void putLittleEndian (juce::MemoryBlock& bytes, int at, juce::uint32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes[(size_t) (at + i)] = (char) (value >> (8 * i));
    }

    int offsetOf (const juce::MemoryBlock& bytes, const char* tag)
    {
        const std::string raw ((const char*) bytes.getData(), std::min ((size_t) 256, bytes.getSize()));
        return (int) raw.find (tag);
    }

    const auto tone = [] (int ch, int i)
    { return test::steady (ch, i); };
} // namespace

// The MP3 reader takes almost any bytes for audio: 64 KiB of noise named as
// any format must be refused, by the opener and so by the analysis.
TEST (AudioFileOpener, NoiseNamedAsAnyFormatIsRefused)
{
    test::TempFolder folder;

    for (const auto* extension : { ".wav", ".aiff", ".aif", ".ogg", ".flac", ".mp3", "" })
    {
        for (int seed = 1; seed <= 6; ++seed)
        {
            const auto file = folder / ("noise" + juce::String (seed) + extension);
            writeNoise (file, seed);
            const auto what = file.getFileName().toStdString();
            EXPECT_EQ (openFile (file).reader, nullptr) << what;
            EXPECT_EQ (analyse (file).length, -2.0) << what;
        }
    }
}

// The file's own format first, the others when it refuses; never the MP3
// reader for a file not named as MP3, and an MP3 named so is still read.
TEST (AudioFileOpener, TheNamedFormatComesFirstAndOnlyRealFormatsAreSniffed)
{
    test::TempFolder folder;
    const auto signal = test::makeSignal (2, 22050, tone);
    juce::AiffAudioFormat aiff;
    const auto aiffAsWav = folder / "really aiff.wav";
    ASSERT_TRUE (test::writeAudio (aiff, aiffAsWav, signal, 44100.0, 16));
    const auto wavAsMp3 = folder / "really wav.mp3";
    ASSERT_TRUE (test::writeWav (wavAsMp3, signal, 44100.0));
    const auto wav = folder / "tone.wav";
    ASSERT_TRUE (test::writeWav (wav, signal, 44100.0));
    const auto mp3 = folder / "tone.mp3";
    const auto command = "lame --quiet -b 128 \"" + wav.getFullPathName() + "\" \"" + mp3.getFullPathName() + "\"";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << "lame is installed by scripts/setup";
    const auto mp3AsWav = folder / "really mp3.wav";
    ASSERT_TRUE (mp3.copyFileTo (mp3AsWav));

    // An ID3v2 tag of 5000 bytes (its size in 7-bit groups) in front.
    juce::MemoryBlock tagged;
    const juce::uint8 id3[] { 'I', 'D', '3', 4, 0, 0, 0, 0, 5000 >> 7, 5000 & 0x7f };
    tagged.append (id3, sizeof (id3));
    tagged.setSize (tagged.getSize() + 5000, true);
    tagged.append (bytesOf (mp3).getData(), bytesOf (mp3).getSize());
    const auto taggedMp3 = folder / "tagged.mp3";
    taggedMp3.replaceWithData (tagged.getData(), tagged.getSize());

    struct Case
    {
        juce::File file;
        const char* format; // empty: refused
    };

    for (const auto& c : { Case { aiffAsWav, "AIFF" }, Case { wavAsMp3, "WAV" }, Case { mp3, "MP3" },
                           Case { taggedMp3, "MP3" }, Case { mp3AsWav, "" } })
    {
        const auto opened = openFile (c.file);
        const auto what = c.file.getFileName().toStdString();

        if (juce::String (c.format).isEmpty())
        {
            EXPECT_EQ (opened.reader, nullptr) << what;
            EXPECT_EQ (analyse (c.file).length, -2.0) << what;
            continue;
        }

        ASSERT_NE (opened.reader, nullptr) << what;
        EXPECT_TRUE (opened.reader->getFormatName().startsWith (c.format)) << what;
        const auto r = analyse (c.file);
        EXPECT_GT (r.length, 400.0) << what;
        EXPECT_LE (r.peakLevel, 1.0) << what;
    }
}

// Header fields outside the bounds: the file is refused before anything is
// decoded (a WAV saying 2881 channels once hung the analysis).
TEST (AudioFileOpener, HeaderFieldsOutsideTheBoundsAreRefused)
{
    test::TempFolder folder;
    const auto good = folder / "good.wav";
    ASSERT_TRUE (test::writeWav (good, test::makeSignal (2, 8000, tone), 44100.0));
    const auto original = bytesOf (good);
    const auto fmt = offsetOf (original, "fmt ");
    ASSERT_GT (fmt, 0);

    struct Case
    {
        int offset, size; // in the "fmt " chunk: channels, sample rate, bit depth
        juce::uint32 value;
    };

    const Case cases[] { { 10, 2, 0 }, { 10, 2, 64 }, { 10, 2, 2881 }, { 12, 4, 0 }, { 12, 4, 1u << 31 }, { 12, 4, 0xffffffffu }, { 12, 4, 400 }, { 12, 4, 500000 }, { 22, 2, 13 } };

    for (const auto& c : cases)
    {
        auto bytes = original;
        putLittleEndian (bytes, fmt + c.offset, c.value, c.size);
        const auto file = folder / ("field" + juce::String (c.offset) + "-" + juce::String (c.value) + ".wav");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        const auto what = file.getFileName().toStdString();

        const auto opened = openFile (file);
        EXPECT_EQ (opened.reader, nullptr) << what;
        EXPECT_NE (opened.refusal, AudioFileOpener::Refusal::none) << what;
        EXPECT_EQ (analyse (file).length, -2.0) << what;
    }
}

// A data size far beyond the file: the reader is trusted for the frames its
// bytes hold, which is what anything allocates for.
TEST (AudioFileOpener, AHeaderLongerThanItsFileIsTrustedForItsBytesOnly)
{
    test::TempFolder folder;
    const auto file = folder / "long header.wav";
    ASSERT_TRUE (test::writeWav (file, test::makeSignal (2, 8000, tone), 44100.0));
    auto bytes = bytesOf (file);
    const auto data = offsetOf (bytes, "data");
    ASSERT_GT (data, 0);
    putLittleEndian (bytes, data + 4, 0xfffffff0u, 4);
    file.replaceWithData (bytes.getData(), bytes.getSize());

    const auto opened = openFile (file);
    ASSERT_NE (opened.reader, nullptr);
    EXPECT_GT (opened.reader->lengthInSamples, 1000000000);
    EXPECT_LE (opened.trustedFrames, 8000 + 64);
    EXPECT_GE (opened.trustedFrames, 8000);
}

// Samples that no audio has (not finite, or far beyond full scale) make a
// file unusable for the library; a hot but plausible float file is audio.
TEST (AudioFileOpener, SamplesThatAreNotAudioMakeTheFileUnusable)
{
    test::TempFolder folder;

    struct Case
    {
        float value;
        bool usable;
    };

    for (const auto& c : { Case { std::numeric_limits<float>::quiet_NaN(), false },
                           Case { std::numeric_limits<float>::infinity(), false }, Case { 2.16e9f, false },
                           Case { 1.5f, true } })
    {
        auto signal = test::makeSignal (1, 8000, tone);
        signal.setSample (0, 4000, c.value);
        const auto file = folder / ("float " + juce::String (c.value) + ".wav");
        ASSERT_TRUE (test::writeWav (file, signal, 44100.0, 32));
        const auto r = analyse (file);
        EXPECT_EQ (r.length != -2.0, c.usable) << c.value;
    }

    float samples[] { 0.5f, std::numeric_limits<float>::quiet_NaN(), -1.0e9f, 17.0f, -0.25f };
    EXPECT_FALSE (AudioFileOpener::sanitise (samples, 5));
    EXPECT_EQ (samples[0], 0.5f);
    EXPECT_EQ (samples[1], 0.0f);
    EXPECT_EQ (samples[2], -AudioFileOpener::maxSampleMagnitude);
    EXPECT_EQ (samples[3], AudioFileOpener::maxSampleMagnitude);
    EXPECT_EQ (samples[4], -0.25f);
}

// Ogg allows streams one after another; the framework's reader reads a
// later stream with fewer channels past the decoder's channels. Such a file
// is refused; a chain of alike streams is still read.
TEST (AudioFileOpener, ChainedOggStreamsMustAgreeInChannelsAndRate)
{
    test::TempFolder folder;
    juce::OggVorbisAudioFormat ogg;
    const auto stereo = folder / "stereo.ogg";
    const auto mono = folder / "mono.ogg";
    ASSERT_TRUE (test::writeAudio (ogg, stereo, test::makeSignal (2, 44100, tone), 44100.0, 16, 4));
    ASSERT_TRUE (test::writeAudio (ogg, mono, test::makeSignal (1, 44100, tone), 44100.0, 16, 4));

    const auto chain = [&folder] (const juce::String& name, std::initializer_list<juce::File> parts)
    {
        juce::MemoryBlock bytes;

        for (const auto& part : parts)
            bytes.append (bytesOf (part).getData(), bytesOf (part).getSize());

        const auto file = folder / name;
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };

    const auto mixed = chain ("stereo then mono.ogg", { stereo, mono });
    EXPECT_EQ (openFile (mixed).reader, nullptr);
    EXPECT_EQ (analyse (mixed).length, -2.0);

    const auto alike = chain ("stereo twice.ogg", { stereo, stereo });
    EXPECT_NE (openFile (alike).reader, nullptr);
    EXPECT_GT (analyse (alike).length, 900.0);
}

} // namespace vexa
