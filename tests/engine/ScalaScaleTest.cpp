/*
 * Checks how Scala scale text becomes a table of frequency ratios for the 128 MIDI notes. The
 * cases write small files, pass them through loadScalaTuning or the parser beneath it, and compare
 * the result with ratios worked out by hand. Three outcomes are kept apart: a usable scale, a file
 * with too few pitches, which gives equal temperament, and a refused file, which gives no table
 * and leaves the previous scale's count as it was. The last test does the same with seeded random
 * scales, against its own arithmetic in long double.
 */
#include "engine/ScalaScale.h"
#include "platform/MainLog.h"
#include "support/CommitSeed.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace vexa
{

using namespace test;

namespace
{
// The scale is shared by the loads within a test, which is what lets a test see whether a refused
// file disturbed the one before it.
class ScalaTest : public ::testing::Test
{
protected:
    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto file = folder / name;
        // Line ends are fixed to a bare newline, so the parser gets the same bytes on each
        // platform. An existing file of that name is replaced.
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    TempFolder folder;
    juce::SharedResourcePointer<MainLog> log;
    ScalaScale scale;
};

// Mixes what the format allows: comment lines, leading spaces, and cents with nothing after the
// point. The unison isn't listed; the last pitch, 2/1, is the period.
const char* twelveTone = "! 12tet.scl\n!\n12 tone equal temperament\n 12\n!\n 100.0\n 200.\n 300.0\n 400.0\n 500.0\n"
                         " 600.0\n 700.0\n 800.0\n 900.0\n 1000.0\n 1100.0\n 2/1\n";
} // namespace

TEST_F (ScalaTest, TwelveToneEqualTemperamentMatchesTheBuiltInTable)
{
    const auto tuning = loadScalaTuning (scale, write ("12tet.scl", twelveTone), *log);
    ASSERT_TRUE (tuning.has_value());
    // The count includes the unlisted unison and leaves out a closing octave: twelve pitch lines
    // ending in 2/1 give 12.
    EXPECT_EQ (scale.count, 12);
    EXPECT_EQ (scale.getPeriod(), 2.0);

    const TuningTable equal;

    // The tolerance is relative, because the ratios run from about 1/32 to 48 across the notes.
    for (int note = 0; note < 128; ++note)
        EXPECT_NEAR (tuning->getRatio (note), equal.getRatio (note), equal.getRatio (note) * 1e-6) << note;

    // Exact, since the reference note and its octaves are whole powers of the period 2 and involve
    // no cents.
    EXPECT_EQ (tuning->getRatio (60), 1.0);
    EXPECT_EQ (tuning->getRatio (72), 2.0);
    EXPECT_EQ (tuning->getRatio (48), 0.5);
}

// A decimal point makes a pitch cents, 2^(cents / 1200); without one it is a ratio. 0.0 is the
// answer for text that gives no usable pitch, zero numerators and denominators included.
TEST_F (ScalaTest, PitchLinesAreCentsFractionsOrWholeNumbers)
{
    EXPECT_EQ (ScalaScale::parsePitch ("3/2"), 1.5);
    EXPECT_EQ (ScalaScale::parsePitch ("0/2"), 0.0);
    EXPECT_EQ (ScalaScale::parsePitch ("3/0"), 0.0);
    EXPECT_EQ (ScalaScale::parsePitch ("2"), 2.0);
    EXPECT_NEAR (ScalaScale::parsePitch (" 701.955 "), std::pow (2.0, 701.955 / 1200.0), 1e-12);
    EXPECT_NEAR (ScalaScale::parsePitch ("1200.0 cents\r"), 2.0, 1e-12);
    EXPECT_EQ (ScalaScale::parsePitch ("garbage"), 0.0);

    // A comment takes the text before it as a pitch.
    ASSERT_TRUE (scale.parseFile (write ("fifth.scl", "fifths\n3\n 701.955 ! fifth\n3/2\n9/8\n2/1\n")));
    EXPECT_EQ (scale.count, 4);
    EXPECT_NEAR (scale.ratios[1], 1.5, 1e-6);
    EXPECT_EQ (scale.ratios[2], 1.5);
}

// Fewer than three pitches, or a declared count of 0 even with pitch lines after it, isn't an
// error: the load succeeds and returns the default table.
TEST_F (ScalaTest, FilesWithoutPitchesGiveEqualTemperament)
{
    for (const auto& text : { juce::String ("! only\n! comments\n"), juce::String ("none\n0\n3/2\n2/1\n"),
                              juce::String ("one\n2\n 3/2\n2/1\n"), juce::String() })
    {
        const auto tuning = loadScalaTuning (scale, write ("few.scl", text), *log);
        ASSERT_TRUE (tuning.has_value()) << text;
        EXPECT_EQ (*tuning, TuningTable()) << text;
    }
}

TEST_F (ScalaTest, BadFilesAreRefusedAndTheTuningStays)
{
    juce::String tooMany ("two hundred\n200\n");

    // The six decimals make these cents, so the degrees are tiny steps. What matters is that 200
    // of them don't fit.
    for (int i = 1; i <= 200; ++i)
        tooMany << juce::String (1.0 + i / 400.0, 6) << "\n";

    juce::String exactlyFull ("full\n127\n");

    // 127 degrees and the unison fill the 128 entries exactly, the largest scale accepted here.
    for (int i = 1; i <= 127; ++i)
        exactlyFull << juce::String (1.0 + i / 200.0, 6) << "\n";

    exactlyFull << "2/1\n";

    ASSERT_TRUE (loadScalaTuning (scale, write ("full.scl", exactlyFull), *log).has_value());
    EXPECT_EQ (scale.count, 128);
    EXPECT_EQ (scale.getPeriod(), 2.0);

    for (const auto& text : { tooMany, juce::String ("neg\n2\n-3/2\n2/1\n"), juce::String ("div\n2\n3/0\n2/1\n"),
                              juce::String ("junk\n3\nabc\n5/4\n2/1\n") })
    {
        // Copied before the load, so the count is compared with that of the last good file.
        ScalaScale before = scale;
        EXPECT_FALSE (loadScalaTuning (scale, write ("bad.scl", text), *log).has_value()) << text;
        EXPECT_EQ (scale.count, before.count);
    }

    // Negative cents are a pitch below the unison: odd, but a finite table.
    const auto low = loadScalaTuning (scale, write ("low.scl", "low\n3\n-2400.0\n-1200.0\n2/1\n"), *log);
    ASSERT_TRUE (low.has_value());

    // The unison, 1/4 and 1/2 with a period of 2 make three notes, so note 0 lies 20 periods down,
    // at 2^-20: small, but above zero.
    for (int note = 0; note < 128; ++note)
        EXPECT_TRUE (std::isfinite (low->getRatio (note)) && low->getRatio (note) > 0.0);

    EXPECT_FALSE (loadScalaTuning (scale, folder / "missing.scl", *log).has_value());
}

TEST_F (ScalaTest, BinaryAndOversizedFilesAreRefusedAndTheTuningStays)
{
    ASSERT_TRUE (loadScalaTuning (scale, write ("good.scl", twelveTone), *log).has_value());
    const auto before = scale.count;

    // No newline and no pitch: as text it would pass for a file without pitches.
    const auto binary = folder / "binary.scl";
    juce::MemoryBlock noise;
    // The length is passed because the bytes start with a zero, which would end a C string at
    // once.
    for (int i = 0; i < 1024; ++i)
        noise.append ("\x00\xff\x13\x80", 4);
    binary.replaceWithData (noise.getData(), noise.getSize());

    // Sparse: a gigabyte on paper, never read.
    const auto huge = folder / "huge.scl";
    huge.replaceWithText (twelveTone);
    // Growing the file keeps the valid scale at its start, so its size is the only thing that can
    // refuse it.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 1024LL * 1024 * 1024);

    // The third path is a folder, which exists but can't be read as a file.
    for (const auto& file : { binary, huge, folder.get() })
    {
        const auto started = juce::Time::getMillisecondCounter();
        EXPECT_FALSE (loadScalaTuning (scale, file, *log).has_value()) << file.getFileName();
        // Reading a gigabyte would be likely to miss this bound. The unsigned subtraction also
        // holds when the millisecond counter wraps.
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u) << file.getFileName();
        EXPECT_EQ (scale.count, before);
    }
}

TEST_F (ScalaTest, AScaleWithoutOctaveTakesTheOctaveAsPeriod)
{
    const auto tuning = loadScalaTuning (scale, write ("open.scl", "open\n3\n9/8\n5/4\n4/3\n"), *log);
    ASSERT_TRUE (tuning.has_value());
    EXPECT_EQ (scale.count, 4);
    // Four entries with the unison, so four notes up is one period. Note 59 is one step down: the
    // top degree, 4/3, an octave lower.
    EXPECT_EQ (tuning->getRatio (64), 2.0);
    EXPECT_EQ (tuning->getRatio (61), 9.0 / 8.0);
    EXPECT_EQ (tuning->getRatio (59), 4.0 / 3.0 / 2.0);
}

// Seeded scale files with periods from an octave to absurd (86/1, 1e308/1,
// 100000 cents): every note of an accepted file is its degree times a whole
// power of its period, finite and above zero, computed without a float on the
// way (in float, 86/1 raised to the notes below the reference gave ratios of
// 0 and infinity); a period beyond the bound refuses the file and nothing
// else does. A new seed with every commit, and the seeds that once failed.
TEST_F (ScalaTest, EveryNoteOfASeededScaleIsItsDegreeTimesAPowerOfItsPeriod)
{
    constexpr int filesPerSeed = 468;
    // Seeds that failed before stay here, so they run again next to the new one.
    const juce::int64 keptSeeds[] { 60 };
    std::vector<juce::int64> seeds (std::begin (keptSeeds), std::end (keptSeeds));
    seeds.push_back (commitSeed ("Scala files"));

    for (const auto seed : seeds)
    {
        juce::Random random (seed);
        int wrong = 0, refused = 0;

        for (int file = 0; file < filesPerSeed; ++file)
        {
            const auto degrees = 3 + random.nextInt (125); // three or more: fewer give equal temperament
            // The last entry draws a random number even when another is picked. A seed stands for
            // one sequence of draws: adding, removing or moving one changes the files it gives.
            const double periods[] { 2.0, 3.0, 4.0, 86.0, 255.0, 256.0, 257.0, 1.0e308, 1.0e6, 2.0 + random.nextDouble() * 300.0 };
            const auto periodIndex = random.nextInt ((int) std::size (periods));
            const auto period = periods[periodIndex];
            // The draw comes first, so it is made whatever the period is.
            const bool periodInCents = random.nextBool() && period < 1.0e300;
            juce::String text = "seeded " + juce::String (file) + "\n " + juce::String (degrees) + "\n";
            std::vector<double> ratios { 1.0 };

            for (int d = 1; d < degrees; ++d)
            {
                // Degrees below the period's octave, in either notation.
                const auto cents = 1.0 + random.nextDouble() * 1198.0;

                if (random.nextBool())
                {
                    text << " " << juce::String (cents, 6) << "\n";
                    // Taken from the written text with its six decimals, not from the unrounded
                    // cents, so the expected value is what the parser can see.
                    ratios.push_back (std::pow (2.0, juce::String (cents, 6).getDoubleValue() / 1200.0));
                }
                else
                {
                    const auto denominator = 2 + random.nextInt (998);
                    // Held strictly between unison and octave: a denominator of 2 leaves just 3/2,
                    // and 600 cents over 100 gives 141/100.
                    const auto numerator = juce::jlimit (denominator + 1, 2 * denominator - 1,
                                                         (int) (denominator * std::pow (2.0, cents / 1200.0)));
                    text << " " << numerator << "/" << denominator << "\n";
                    ratios.push_back ((double) numerator / denominator);
                }
            }

            const auto periodCents = juce::String (1200.0 * std::log2 (period), 6);
            // 1e308 doesn't fit in an int64, so it is written as text. Fractional periods are
            // rounded in this notation, which is why periodRead comes from the text as well.
            const auto periodWhole = period < 1.0e15 ? juce::String ((juce::int64) std::round (period)) : juce::String ("1e308");
            text << " " << (periodInCents ? periodCents : periodWhole + "/1") << "\n";
            const auto periodRead = periodInCents ? std::pow (2.0, periodCents.getDoubleValue() / 1200.0) : periodWhole.getDoubleValue();

            const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
            ScalaScale read;

            if (! read.parseText (bytes))
            {
                ++refused;

                // Refusing is right only for a period beyond the bound.
                if (periodRead <= ScalaScale::maxPeriod)
                    ADD_FAILURE() << "seed " << seed << " file " << file << " refused: " << read.problem;

                continue;
            }

            // The small margin is for a period on the bound that comes out slightly above it after
            // the trip through cents.
            if (periodRead > ScalaScale::maxPeriod * (1.0 + 1e-9))
            {
                ++wrong;
                ADD_FAILURE() << "seed " << seed << " file " << file << " took a period of " << periodRead;
                continue;
            }

            const auto table = read.makeTuning();
            const auto count = (int) ratios.size();

            for (int note = 0; note < TuningTable::numNotes; ++note)
            {
                const auto d = note - TuningTable::referenceNote;
                // Floor, not truncation, so notes below the reference count down in periods: with
                // 5 notes, d = -1 gives k = -1 and degree 4.
                const auto k = (int) std::floor ((double) d / count);
                const auto i = ((d % count) + count) % count;
                // Long double has range to spare: with 3 notes and a period of 86, note 0 is
                // 86^-20, about 2e-39, below a float's normal range.
                const auto expected = (long double) ratios[(size_t) i] * std::pow ((long double) read.getPeriod(), (long double) k);
                const auto ratio = table.getRatio (note);

                // Written as a negated "is good", so a NaN fails the test and doesn't slip past a
                // comparison.
                if (! (std::isfinite (ratio) && ratio > 0.0 && std::abs ((long double) ratio / expected - 1.0L) < 1e-9L))
                {
                    ++wrong;
                    ADD_FAILURE() << "seed " << seed << " file " << file << " note " << note << ": " << ratio << ", not "
                                  << (double) expected << " (degree " << i << " of " << count << ", read as " << read.ratios[(size_t) i]
                                  << " of " << read.count << ", period " << read.getPeriod() << ")\n" << text;
                    // One wrong note is enough, so the count is of files, not notes.
                    break;
                }
            }
        }

        std::cout << "seed " << seed << ": " << filesPerSeed << " tuning files, " << refused << " refused for their period, "
                  << wrong << " wrong" << std::endl;
        EXPECT_EQ (wrong, 0) << "seed " << seed;
    }
}

} // namespace vexa
