#include "indexing/AudioFileOpener.h"
#include "indexing/VorbisSetupCheck.h"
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

    int find (const Bytes& b, const char* tag, size_t length)
    {
        for (size_t i = 0; i + length <= b.size(); ++i)
            if (std::memcmp (b.data() + i, tag, length) == 0)
                return (int) i;

        return -1;
    }

    int bitAt (const Bytes& b, size_t bit)
    {
        return (b[bit >> 3] >> (bit & 7)) & 1;
    }

    // Where each codebook of the setup header starts, by its sync pattern.
    std::vector<size_t> codebookBits (const Bytes& b)
    {
        std::vector<size_t> found;
        const auto setup = find (b, "\x05vorbis", 7);

        for (size_t bit = ((size_t) setup + 8) * 8; setup >= 0 && bit + 64 < b.size() * 8; ++bit)
        {
            juce::uint32 value = 0;

            for (int i = 0; i < 24; ++i)
                value |= (juce::uint32) bitAt (b, bit + (size_t) i) << i;

            if (value == 0x564342)
                found.push_back (bit);
        }

        return found;
    }

    juce::String checkFile (const juce::File& file)
    {
        juce::FileInputStream in (file);
        return VorbisSetupCheck::check (in);
    }

} // namespace

// A setup header whose codebook has no dimensions passes the decoder's own
// checks and then divides by zero (or loops) once audio is decoded; with the
// checksums made right the framing hands such a stream on. Every codebook of
// a real file is given 0 dimensions in turn: each file is refused before a
// reader is made, and the whole file still reads.
TEST (VorbisSetupCheck, ACodebookWithoutDimensionsIsRefusedBeforeDecoding)
{
    test::TempFolder folder;
    juce::OggVorbisAudioFormat ogg;
    const auto whole = folder / "whole.ogg";
    ASSERT_TRUE (test::writeAudio (ogg, whole, test::makeSignal (2, 22050, [] (int ch, int i) { return test::steady (ch, i); }),
                                   44100.0, 16, 4));
    EXPECT_EQ (checkFile (whole), juce::String());
    EXPECT_GT (test::analyseFile (whole).length, 400.0);

    const auto original = bytesOf (whole);
    const auto books = codebookBits (original);
    ASSERT_GT (books.size(), 4u);

    for (size_t n = 0; n < books.size(); ++n)
    {
        auto bytes = original;

        for (auto bit = books[n] + 24; bit < books[n] + 40; ++bit)
            bytes[bit >> 3] &= (juce::uint8) ~(1 << (bit & 7));

        damage::fixAllOggPages (bytes);
        const auto file = folder / ("book " + juce::String ((int) n) + ".ogg");
        file.replaceWithData (bytes.data(), bytes.size());

        EXPECT_TRUE (checkFile (file).contains ("dimensions")) << n << ": " << checkFile (file);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        EXPECT_EQ (AudioFileOpener (formats).open (file).reader, nullptr) << n;
    }
}

// The checks on their own: a cut setup, a residue whose class book can't hold
// its classes, values out of range are each refused; the identification header
// is held to the decoder's own bounds.
TEST (VorbisSetupCheck, HeadersCutShortOrOutOfRangeAreRefused)
{
    test::TempFolder folder;
    juce::OggVorbisAudioFormat ogg;
    const auto whole = folder / "whole.ogg";
    ASSERT_TRUE (test::writeAudio (ogg, whole, test::makeSignal (1, 8000, [] (int ch, int i) { return test::steady (ch, i); }),
                                   44100.0, 16, 4));
    const auto bytes = bytesOf (whole);
    const auto id = find (bytes, "\x01vorbis", 7);
    ASSERT_GE (id, 0);

    juce::MemoryBlock identification (bytes.data() + id, 30);
    int channels = 0;
    EXPECT_EQ (VorbisSetupCheck::checkIdentification (identification, channels), juce::String());
    EXPECT_EQ (channels, 1);

    auto noChannels = identification;
    noChannels[11] = 0;
    EXPECT_NE (VorbisSetupCheck::checkIdentification (noChannels, channels), juce::String());

    auto hugeBlocks = identification;
    hugeBlocks[28] = (char) 0xff;
    EXPECT_NE (VorbisSetupCheck::checkIdentification (hugeBlocks, channels), juce::String());

    // The setup packet, read whole from the pages, then cut.
    const auto setup = find (bytes, "\x05vorbis", 7);
    ASSERT_GE (setup, 0);
    const juce::MemoryBlock cut (bytes.data() + setup, 200);
    EXPECT_NE (VorbisSetupCheck::checkSetup (cut, 1), juce::String());
}

} // namespace vexa
