/*
 * Pins down what the analyser writes into an AnalysisResult: length, hash, peak, key, tempo and
 * the loop flag. The name parsers are called directly on a record, while the file tests write
 * audio into a temporary folder, run doAnalysis and compare the record with values measured on a
 * separate full decode. The record is both input and output: tempoFromFileName reads the length
 * already in it, so that must be set first. A length of -2.0 marks a file that could not be used.
 */
#include "indexing/AudioFileAnalyser.h"
#include "support/AudioFixtures.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace vexa
{

namespace
{
    // The ids are arbitrary but recognisable, so expectUnreadable can show that a failed analysis
    // leaves them alone. The starting length of -1.0 differs from the failure value, so a -2.0
    // must have been written by the analysis.
    AnalysisResult freshRecord (double length = -1.0)
    {
        AnalysisResult r;
        r.fileId = 7;
        r.sourceId = 2;
        r.length = length;
        return r;
    }

    AnalysisResult analyse (const juce::File& file)
    {
        AudioFileAnalyser analyser;
        auto r = freshRecord();
        analyser.doAnalysis (file, r);
        return r;
    }

    // Key, tempo and loop are checked as well because several fixtures have names, such as "Empty
    // Cmin.wav", that would give a key or tempo if the name were still applied to an unusable
    // file.
    void expectUnreadable (const AnalysisResult& r, const std::string& what)
    {
        EXPECT_EQ (r.length, -2.0) << what;
        EXPECT_EQ (r.hash, 0u) << what;
        EXPECT_EQ (r.peakLevel, -1.0) << what;
        EXPECT_EQ (r.key, 0) << what;
        EXPECT_EQ (r.tempo, 0.0) << what;
        EXPECT_FALSE (r.loop) << what;
        EXPECT_EQ (r.fileId, 7) << what;
        EXPECT_EQ (r.sourceId, 2) << what;
    }
}

// Without a bpm mark, the length counts as one bar of four beats, so the tempo is 240000 / length
// in ms: 2000 ms gives 120. Slow results are doubled: 4800 ms gives 50 and becomes 100, and 7742
// ms gives about 31, doubled twice to about 124. A bare number in the name replaces this only when
// it fits that tempo, and unlike a bpm mark it doesn't set the loop flag. A length of 0 gives
// tempo 0.
TEST (AudioFileAnalyser, TempoComesFromTheNameOrFromTheLengthAsOneBar)
{
    struct Case { const char* name; double length; double tempo; bool loop; };

    const Case cases[] = {
        { "Deep_House_Loop_124", 7742.0, 124.0, false },     // from the length, the 124 in the name confirms it
        { "Kick_120bpm", 500.0, 120.0, true },
        { "Snare 93.5 BPM", 500.0, 93.5, true },
        { "Fill 90bpm then 140bpm", 500.0, 140.0, true },    // the last match wins
        { "Weird ..bpm", 500.0, 0.0, true },                 // no digits: 0, still a loop
        { "Fast 999bpm", 500.0, 999.0, true },
        { "Plain one", 2000.0, 120.0, false },
        { "Plain two", 4800.0, 100.0, false },
        { "Plain three", 3200.0, 150.0, false },
        { "Groove 60", 2000.0, 60.0, false },                 // half the length's tempo
        { "Groove 121", 2000.0, 121.0, false },              // within 2
        { "Groove 300", 2000.0, 120.0, false },              // not a candidate: 3 digits above 399 only
        { "Groove 45", 2000.0, 120.0, false },               // 45 is no half, double or neighbour of 120
        { "Nothing", 0.0, 0.0, false },
    };

    for (const auto& c : cases)
    {
        auto r = freshRecord (c.length);
        AudioFileAnalyser::tempoFromFileName (c.name, r);
        EXPECT_DOUBLE_EQ (r.tempo, c.tempo) << c.name;
        EXPECT_EQ (r.loop, c.loop) << c.name;
    }
}

// A key number is 3 * semitone, counted from C = 0, plus 1 for a bare note, 2 for major or 3 for
// minor. So "Keys Bbmaj" is 3 * 10 + 2 = 32 and "Arp F#m 128" is 3 * 6 + 3 = 21. 0 means that no
// key was found.
TEST (AudioFileAnalyser, KeysFollowTheThreePatterns)
{
    struct Case { const char* name; int key; };

    const Case cases[] = {
        { "Bass_Fm_A", 28 },      // the bare A wins over F minor
        { "Pad Cmin", 3 },
        { "Lead B#m", 3 },        // B sharp minor wraps to C minor
        { "Admin Beat", 9 },      // "dmin" inside a word
        { "Keys Bbmaj", 32 },
        { "Keys Eb Minor", 12 },
        { "Arp F#m 128", 21 },
        { "Organ CM", 2 },
        { "Stab G", 22 },
        { "Drums", 0 },
        { "Lead A minor then C major", 2 },   // the last match of the first pattern
    };

    for (const auto& c : cases)
    {
        auto r = freshRecord();
        AudioFileAnalyser::keyFromFileName (c.name, r);
        EXPECT_EQ (r.key, c.key) << c.name;
    }
}

// Accidentals wrap around the octave: Cb is B, 3 * 11 + 1 = 34, and B# is C, 1. The note letter
// may be lower case, but a single m after it is minor and a single M major. An empty token or a
// letter outside A to G gives 0.
TEST (AudioFileAnalyser, NoteTokensMapToKeyNumbers)
{
    struct Case { const char* token; int key; };

    const Case cases[] = {
        { "C", 1 }, { "Cmaj", 2 }, { "Cmin", 3 }, { "C#", 4 }, { "Bbmaj", 32 }, { "F#m", 21 }, { "Aminor", 30 },
        { "Cb", 34 }, { "Fb", 13 }, { "B#", 1 }, { "B#m", 3 }, { "B#maj", 2 }, { "EM", 14 }, { "Em", 15 },
        { "H", 0 }, { "", 0 }, { "hb", 0 }, { "g", 22 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AudioFileAnalyser::keyIndexFromNoteName (c.token), c.key) << c.token;
}

// The word "loop" in the name settles it. Otherwise the length must lie between 1200 and 30000 ms,
// both included, and then the levels decide: a decaying signal is a one-shot. At 8000 Hz one frame
// is 0.125 ms, so the cases can sit exactly on each limit and one frame beyond it.
TEST (AudioFileAnalyser, LoopOrOneShotFromNameLengthAndLevels)
{
    test::TempFolder folder;
    constexpr double rate = 8000.0;

    struct Case { const char* name; int frames; bool decays; bool silent; bool loop; };

    const Case cases[] = {
        { "Drum Loop A1", 4000, true, false, true },          // "loop" in the name
        { "Drum Loops 2 Kit", 16000, true, false, false },    // "loops": the levels decide
        { "Drum Loops 3 Kit", 16000, false, false, true },
        { "Short hit", 9599, false, false, false },           // 1199.875 ms
        { "Bound hit", 9600, false, false, true },            // 1200 ms
        { "Long hit", 240000, false, false, true },           // 30000 ms
        { "Longer hit", 240001, false, false, false },        // 30000.125 ms
        { "Fading hit", 16000, true, false, false },
        { "Silence", 16000, false, true, true },
    };

    for (const auto& c : cases)
    {
        const auto frames = c.frames;
        const auto signal = test::makeSignal (2, frames, [&] (int ch, int i)
        {
            return c.silent ? 0.0 : (c.decays ? test::decaying (ch, i, frames) : test::steady (ch, i));
        });
        const auto file = folder / (juce::String (c.name) + ".wav");
        ASSERT_TRUE (test::writeWav (file, signal, rate));

        const auto r = analyse (file);
        // The expected hash and peak come from a separate decode of the written file, not from the
        // generated signal, since storing the samples can round them.
        const auto whole = test::decodeWhole (file);
        EXPECT_EQ (r.loop, c.loop) << c.name;
        EXPECT_DOUBLE_EQ (r.length, frames * 1000.0 / rate) << c.name;
        EXPECT_EQ (r.hash, test::contentHash (whole)) << c.name;
        EXPECT_EQ (r.peakLevel, test::peakOf (whole)) << c.name;

        if (c.silent)
        {
            EXPECT_EQ (r.peakLevel, 1.0) << "a silent file never has a peak of 0";
        }
    }
}

TEST (AudioFileAnalyser, EveryFormatIsAnalysedAndLosslessOnesHashTheirSamples)
{
    test::TempFolder folder;
    constexpr double rate = 44100.0;
    // 88200 frames at 44100 Hz last 2000 ms, which read as one bar gives the tempo of 120 expected
    // below. That length is within the loop range, so it is the decay that makes these one-shots.
    constexpr int frames = 88200;
    const auto signal = test::makeSignal (2, frames, [] (int ch, int i) { return test::decaying (ch, i, frames); });
    const auto expectedHash = test::contentHash (signal);

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case { juce::AudioFormat* format; const char* name; int bits; bool lossless; };

    const Case cases[] = {
        { &wav, "Tone 16.wav", 16, true },
        { &aiff, "Tone 16.aif", 16, true },
        { &flac, "Tone 16.flac", 16, true },
        { &wav, "Tone 24.wav", 24, true },
        { &aiff, "Tone 24.aiff", 24, true },
        { &wav, "Tone 32f.wav", 32, true },
        { &ogg, "Tone.ogg", 16, false },
    };

    std::map<int, juce::uint64> hashByDepth;

    for (const auto& c : cases)
    {
        const auto file = folder / c.name;
        ASSERT_TRUE (test::writeAudio (*c.format, file, signal, rate, c.bits, c.lossless ? 0 : 5)) << c.name;

        const auto r = analyse (file);
        const auto whole = test::decodeWhole (file);
        EXPECT_NEAR (r.length, 2000.0, c.lossless ? 0.0 : 30.0) << c.name;
        EXPECT_EQ (r.fileSize, file.getSize()) << c.name;
        EXPECT_EQ (r.hash, test::contentHash (whole)) << c.name;
        EXPECT_EQ (r.peakLevel, test::peakOf (whole)) << c.name;
        EXPECT_NEAR (r.peakLevel, test::peakOf (signal), c.lossless ? 0.001 : 0.1) << c.name;
        EXPECT_FALSE (r.loop) << c.name;
        EXPECT_DOUBLE_EQ (r.tempo, 120.0) << c.name;

        // Same decoded samples, same hash, whatever the container's bytes.
        if (c.lossless && hashByDepth.count (c.bits) > 0)
        {
            EXPECT_EQ (r.hash, hashByDepth[c.bits]) << c.name;
        }

        // emplace keeps the first entry for a depth, so later files are compared with that one.
        // The Ogg case also says 16 bits, but its lossy hash can't replace the WAV one already
        // stored.
        hashByDepth.emplace (c.bits, r.hash);
    }

    EXPECT_EQ (hashByDepth[32], expectedHash) << "float samples reach the hash unchanged";

    // Silence compresses to almost nothing, so the decoders read the whole
    // file long before its last block: still a whole file.
    const auto silence = test::makeSignal (2, 44100 * 5, [] (int, int) { return 0.0; });

    for (const auto& c : cases)
    {
        // The prefix keeps these apart from the tone files, one of which is encoded to MP3 below.
        const auto file = folder / ("Silence " + juce::String (c.name));
        ASSERT_TRUE (test::writeAudio (*c.format, file, silence, rate, c.bits, c.lossless ? 0 : 5)) << c.name;
        const auto r = analyse (file);
        EXPECT_NEAR (r.length, 5000.0, c.lossless ? 0.0 : 30.0) << file.getFileName();
        EXPECT_EQ (r.peakLevel, 1.0) << file.getFileName();
    }

    // The framework writes no MP3: Debian's encoder makes the fixture.
    const auto source = folder / "Tone 16.wav";
    const auto mp3 = folder / "Tone.mp3";
    const auto command = "lame --quiet -b 128 \"" + source.getFullPathName() + "\" \"" + mp3.getFullPathName() + "\"";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << "lame is installed by scripts/setup";

    const auto r = analyse (mp3);
    EXPECT_NEAR (r.length, 2000.0, 80.0) << "encoder padding only";
    EXPECT_NE (r.hash, 0u);
    EXPECT_NEAR (r.peakLevel, test::peakOf (signal), 0.15);
}

TEST (AudioFileAnalyser, FilesThatAreNotUsableAudioGetLengthMinusTwo)
{
    test::TempFolder folder;
    const auto signal = test::makeSignal (2, 16000, [] (int ch, int i) { return test::steady (ch, i); });

    // Each format's file cut in half: the header still promises all of it.
    const auto longer = test::makeSignal (2, 44100 * 4, [] (int ch, int i) { return test::steady (ch, i); });
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    juce::Array<juce::File> cutFiles;

    for (auto* format : { (juce::AudioFormat*) &wav, (juce::AudioFormat*) &aiff, (juce::AudioFormat*) &flac,
                          (juce::AudioFormat*) &ogg })
    {
        const auto file = folder / ("Cut 120bpm" + format->getFileExtensions()[0]);
        ASSERT_TRUE (test::writeAudio (*format, file, longer, 44100.0, 16, 5));
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        bytes.setSize (bytes.getSize() / 2);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        cutFiles.add (file);
    }

    const auto empty = folder / "Empty Cmin.wav";
    empty.create();
    const auto text = folder / "Notes Cmin.wav";
    text.replaceWithText ("This is not audio at all, just a text file with a .wav name.\n");
    // Written from a buffer of zero frames: a proper WAV, but with nothing in it to analyse.
    const auto noFrames = folder / "Nothing Cmin.wav";
    ASSERT_TRUE (test::writeWav (noFrames, juce::AudioBuffer<float> (2, 0)));
    // Just the four-byte tag an AIFF file begins with, and nothing after it.
    const auto aiffWithWavBytes = folder / "Header only.aif";
    aiffWithWavBytes.replaceWithText ("FORM");

    cutFiles.addArray ({ empty, text, noFrames, aiffWithWavBytes, folder / "missing.wav" });

    for (const auto& file : cutFiles)
    {
        const auto r = analyse (file);
        expectUnreadable (r, file.getFileName().toStdString());
        // The size is recorded even when the analysis fails; the file that was never created gives
        // 0.
        EXPECT_EQ (r.fileSize, file.existsAsFile() ? file.getSize() : 0) << file.getFileName();
    }
}

TEST (AudioFileAnalyser, ALongFileGivesWhatDecodingItWholeGives)
{
    test::TempFolder folder;

    struct Case { const char* name; int channels; double rate; int frames; };

    // The first decays over many blocks, so its levels decide; the second
    // has more samples in its later channels than are held, so they are
    // decoded again for the hash.
    const Case cases[] = {
        { "Long decay", 3, 96000.0, 96000 * 29 },
        { "Long steady", 2, 48000.0, 48000 * 240 },
    };

    // The first case lasts 29000 ms, just under the 30000 ms limit, so its length doesn't rule out
    // a loop. The second lasts 240000 ms and is no loop whatever its levels.
    for (const auto& c : cases)
    {
        const auto frames = c.frames;
        const auto signal = test::makeSignal (c.channels, frames, [&] (int ch, int i)
        {
            return c.channels == 3 ? test::decaying (ch, i, frames) : test::steady (ch, i);
        });
        const auto file = folder / (juce::String (c.name) + ".wav");
        ASSERT_TRUE (test::writeWav (file, signal, c.rate, 16));

        const auto whole = test::decodeWhole (file);
        ASSERT_GT (whole.getNumSamples(), 0);

        // The cast keeps the product in 64 bits: 11520000 frames * 1000 would overflow a 32-bit
        // int. The length goes into the record first because the buffer carries no sample rate, so
        // the calls below can only learn the duration from there.
        auto expected = freshRecord ((double) (whole.getNumSamples() * (juce::int64) 1000) / c.rate);
        AudioFileAnalyser::tempoFromFileName (c.name, expected);
        AudioFileAnalyser::detectLoop (c.name, whole, expected);

        const auto r = analyse (file);
        EXPECT_EQ (r.length, expected.length) << c.name;
        EXPECT_EQ (r.hash, test::contentHash (whole)) << c.name;
        EXPECT_EQ (r.peakLevel, test::peakOf (whole)) << c.name;
        EXPECT_EQ (r.loop, expected.loop) << c.name;
        EXPECT_EQ (r.tempo, expected.tempo) << c.name;
    }
}

TEST (AudioFileAnalyser, AStopRequestEndsTheDecodeAtTheNextBlock)
{
    test::TempFolder folder;
    const auto frames = AudioFileAnalyser::blockFrames * 10;
    const auto signal = test::makeSignal (2, frames, [] (int ch, int i) { return test::steady (ch, i); });
    const auto file = folder / "Stopped.wav";
    ASSERT_TRUE (test::writeWav (file, signal, 44100.0));

    AudioFileAnalyser analyser;
    int checks = 0;
    // Asked before each block: calls 1 to 3 return false and let a block through, call 4 returns
    // true and ends the decode. A count of exactly 4 also shows that the analyser doesn't ask
    // again after that.
    analyser.setStopCheck ([&checks] { return ++checks > 3; });

    auto r = freshRecord();
    analyser.doAnalysis (file, r);

    EXPECT_EQ (checks, 4) << "three blocks decoded, the fourth never started";
    EXPECT_EQ (r.hash, 0u) << "left unfinished for the caller to drop";
    EXPECT_EQ (r.peakLevel, -1.0);
}

} // namespace vexa

