/*
 * Damages chunks in small generated WAV and AIFF files and checks how ChunkStructureCheck sorts
 * the result: clean, filtered or refused. Each altered file is written to disk, then goes through
 * both the check and the analyser, so the verdict and its effect on reading are tested together.
 * The first test expects the audio to survive; the second breaks what reading depends on and
 * expects a length of -2.0.
 */
#include "indexing/AudioFileOpener.h"
#include "indexing/ChunkStructureCheck.h"
#include "support/AnalyseFile.h"
#include "support/AudioFixtures.h"
#include "support/DamageClasses.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vexa
{

namespace
{
    using damage::Bytes;
    using damage::bytesOf;
    using damage::le32s;

    // Searches byte by byte instead of walking the chunks, so wrong chunk sizes don't matter.
    // Gives the first match, or -1 when there is none.
    int find (const Bytes& b, const char* tag)
    {
        for (size_t i = 0; i + 4 <= b.size(); ++i)
            if (std::memcmp (b.data() + i, tag, 4) == 0)
                return (int) i;

        return -1;
    }

    // The declared size is passed apart from the contents so that the two can disagree, as in a
    // LIST that claims 0x80000000 bytes but holds 12.
    Bytes chunk (const char* id, juce::uint32 declared, const Bytes& contents, bool bigEndian)
    {
        return damage::makeChunk (id, declared, contents, bigEndian);
    }


    const auto tone = [] (int ch, int i)
    { return test::steady (ch, i); };
} // namespace

// Chunks whose sizes or counts don't hold are hidden from the framework's
// readers (which loop, allocate gigabytes or read past the end on them); the
// audio is read in full all the same, by the analyser and the mapped reader's
// fallback alike. Before the check, each of these hung, ran out of memory or
// took seconds per file.
TEST (ChunkStructureCheck, ChunksThatDontHoldAreHiddenAndTheAudioStillReads)
{
    test::TempFolder folder;
    const auto wav = folder / "base.wav";
    const auto aiff = folder / "base.aiff";
    constexpr int frames = 8000;
    ASSERT_TRUE (test::writeWav (wav, test::makeSignal (2, frames, tone), 44100.0));
    juce::AiffAudioFormat aiffFormat;
    ASSERT_TRUE (test::writeAudio (aiffFormat, aiff, test::makeSignal (2, frames, tone), 44100.0, 16));

    struct Case
    {
        const char* name;
        bool aiffBase;
        bool beforeAudio; // else after it, at the end
        Bytes inserted;
        ChunkStructureCheck::Kind kind;
    };

    // A label entry of size 0, too short for the 4-byte cue id that a label starts with.
    const Bytes adtlEmptyLabel { 'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 0, 0, 0, 0 };
    // The whole adtl list adds up: 4 bytes of type, 8 of entry header and 6 of contents make 18.
    // The iXML chunk's size is true as well, so only the size limit gets it filtered. The cue
    // chunk has room for one 24-byte point after its count, not for 0x7fffffff.
    const Case cases[] {
        { "LIST past the end", false, false, chunk ("LIST", 0x80000000u, adtlEmptyLabel, false), ChunkStructureCheck::Kind::filtered },
        { "LIST of 4 GB", false, false, chunk ("LIST", 0xfffffff0u, adtlEmptyLabel, false), ChunkStructureCheck::Kind::filtered },
        { "bext of 2 GB", false, false, chunk ("bext", 0x7ffffff0u, Bytes (16, 'x'), false), ChunkStructureCheck::Kind::filtered },
        { "real iXML over the limit", false, true, chunk ("iXML", (juce::uint32) (2 << 20), Bytes ((size_t) (2 << 20), 'x'), false),
          ChunkStructureCheck::Kind::filtered },
        { "cue count beyond its chunk", false, true, chunk ("cue ", 28, le32s ({ 0x7fffffffu, 1, 0, 0, 0, 0, 0 }), false),
          ChunkStructureCheck::Kind::filtered },
        { "ltxt shorter than its fields", false, true,
          chunk ("LIST", 16, Bytes { 'a', 'd', 't', 'l', 'l', 't', 'x', 't', 4, 0, 0, 0, 1, 0, 0, 0 }, false),
          ChunkStructureCheck::Kind::filtered },
        { "a whole adtl list", false, true,
          chunk ("LIST", 18, Bytes { 'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 6, 0, 0, 0, 1, 0, 0, 0, 'h', 'i' }, false),
          ChunkStructureCheck::Kind::clean },
        { "MARK count 65535", true, true, chunk ("MARK", 10, Bytes { 0xff, 0xff, 0, 1, 0, 0, 0, 0, 0, 0 }, true),
          ChunkStructureCheck::Kind::filtered },
        { "COMT count 65535", true, false, chunk ("COMT", 10, Bytes { 0xff, 0xff, 0, 1, 0, 0, 0, 0, 0, 0 }, true),
          ChunkStructureCheck::Kind::filtered },
        { "MARK past the end", true, false, chunk ("MARK", 0x80000000u, Bytes (12, 0), true), ChunkStructureCheck::Kind::filtered },
        { "one whole marker", true, true, chunk ("MARK", 10, Bytes { 0, 1, 0, 1, 0, 0, 0, 0, 1, 'a' }, true),
          ChunkStructureCheck::Kind::clean },
    };

    for (const auto& c : cases)
    {
        auto bytes = bytesOf (c.aiffBase ? aiff : wav);
        const auto audio = find (bytes, c.aiffBase ? "SSND" : "data");
        ASSERT_GT (audio, 0);
        // Chunks that claim to run past the end go after the audio. Before it they would swallow
        // it, which is the last refused case of the next test.
        const auto at = c.beforeAudio ? (size_t) audio : bytes.size();
        bytes.insert (bytes.begin() + (std::ptrdiff_t) at, c.inserted.begin(), c.inserted.end());
        // The container size counts everything after its own 8-byte header. It is rewritten after
        // the insertion so that it covers the new chunk too, lowest byte first for WAV and highest
        // first for AIFF.
        const auto container = (juce::uint32) bytes.size() - 8;

        for (int i = 0; i < 4; ++i)
            bytes[4 + (size_t) i] = (juce::uint8) (container >> (8 * (c.aiffBase ? 3 - i : i)));
        const auto file = folder / (juce::String (c.name) + (c.aiffBase ? ".aiff" : ".wav"));
        file.replaceWithData (bytes.data(), bytes.size());

        juce::FileInputStream in (file);
        const auto checked = ChunkStructureCheck::check (in);
        EXPECT_EQ ((int) checked.kind, (int) c.kind) << c.name << ": " << checked.problem;

        const auto r = test::analyseFile (file);
        EXPECT_NEAR (r.length, frames * 1000.0 / 44100.0, 1.0) << c.name;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        AudioFileOpener opener (formats);
        const auto mapped = opener.openMapped (file);
        // Only a clean file gets a mapped reader. A filtered one gives null here and has to be
        // read through open instead, which is checked next.
        EXPECT_EQ (mapped.reader != nullptr, c.kind == ChunkStructureCheck::Kind::clean) << c.name;

        const auto opened = opener.open (file);
        ASSERT_NE (opened.reader, nullptr) << c.name << ": " << opened.problem;
        EXPECT_EQ (opened.trustedFrames, frames) << c.name;
    }
}

// Without a format chunk, or with one the walk can't read, there is nothing
// to read: refused before a reader is made.
TEST (ChunkStructureCheck, AFileWithoutAUsableFormatOrAudioChunkIsRefused)
{
    test::TempFolder folder;
    const auto wav = folder / "base.wav";
    ASSERT_TRUE (test::writeWav (wav, test::makeSignal (1, 4000, tone), 44100.0));
    const auto original = bytesOf (wav);

    // Each change is made to a fresh copy of the original, so the damages don't add up.
    const auto refusedAfter = [&] (const char* name, const std::function<void (Bytes&)>& change)
    {
        auto bytes = original;
        change (bytes);
        const auto file = folder / (juce::String (name) + ".wav");
        file.replaceWithData (bytes.data(), bytes.size());
        juce::FileInputStream in (file);
        EXPECT_EQ ((int) ChunkStructureCheck::check (in).kind, (int) ChunkStructureCheck::Kind::refused) << name;
        EXPECT_EQ (test::analyseFile (file).length, -2.0) << name;
    };

    // Byte 7 from the tag is the top byte of the little-endian size, so the chunk now claims at
    // least 0x7f000000 bytes, about 2 GB.
    refusedAfter ("fmt past the end", [] (Bytes& b) { b[(size_t) find (b, "fmt ") + 7] = 0x7f; });
    // Renaming the tag leaves the sizes and offsets as they were, so the walk still gets past the
    // chunk but finds no format. The next case does the same to the audio chunk.
    refusedAfter ("no fmt", [] (Bytes& b) { std::memcpy (b.data() + find (b, "fmt "), "fmx ", 4); });
    refusedAfter ("no data", [] (Bytes& b) { std::memcpy (b.data() + find (b, "data"), "dat_", 4); });
    refusedAfter ("LIST past the end before the data", [] (Bytes& b)
                  {
                      const auto c = chunk ("LIST", 0x80000000u, Bytes (12, 0), false);
                      b.insert (b.begin() + find (b, "data"), c.begin(), c.end());
                      // The size is taken after the insertion. Three bytes are enough, as the file
                      // is far below 16 MB and the fourth stays 0.
                      b[4] = (juce::uint8) (b.size() - 8);
                      b[5] = (juce::uint8) ((b.size() - 8) >> 8);
                      b[6] = (juce::uint8) ((b.size() - 8) >> 16);
                  });
}

} // namespace vexa
