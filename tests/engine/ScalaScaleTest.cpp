#include "engine/ScalaScale.h"
#include "platform/MainLog.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vexa
{

using namespace test;

namespace
{
class ScalaTest : public ::testing::Test
{
protected:
    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto file = folder / name;
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    TempFolder folder;
    juce::SharedResourcePointer<MainLog> log;
    ScalaScale scale;
};

const char* twelveTone = "! 12tet.scl\n!\n12 tone equal temperament\n 12\n!\n 100.0\n 200.\n 300.0\n 400.0\n 500.0\n"
                         " 600.0\n 700.0\n 800.0\n 900.0\n 1000.0\n 1100.0\n 2/1\n";
} // namespace

TEST_F (ScalaTest, TwelveToneEqualTemperamentMatchesTheBuiltInTable)
{
    const auto tuning = loadScalaTuning (scale, write ("12tet.scl", twelveTone), *log);
    ASSERT_TRUE (tuning.has_value());
    EXPECT_EQ (scale.count, 12);
    EXPECT_EQ (scale.getPeriod(), 2.0);

    const TuningTable equal;

    for (int note = 0; note < 128; ++note)
        EXPECT_NEAR (tuning->getRatio (note), equal.getRatio (note), equal.getRatio (note) * 1e-6) << note;

    EXPECT_EQ (tuning->getRatio (60), 1.0);
    EXPECT_EQ (tuning->getRatio (72), 2.0);
    EXPECT_EQ (tuning->getRatio (48), 0.5);
}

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

    for (int i = 1; i <= 200; ++i)
        tooMany << juce::String (1.0 + i / 400.0, 6) << "\n";

    juce::String exactlyFull ("full\n127\n");

    for (int i = 1; i <= 127; ++i)
        exactlyFull << juce::String (1.0 + i / 200.0, 6) << "\n";

    exactlyFull << "2/1\n";

    ASSERT_TRUE (loadScalaTuning (scale, write ("full.scl", exactlyFull), *log).has_value());
    EXPECT_EQ (scale.count, 128);
    EXPECT_EQ (scale.getPeriod(), 2.0);

    for (const auto& text : { tooMany, juce::String ("neg\n2\n-3/2\n2/1\n"), juce::String ("div\n2\n3/0\n2/1\n"),
                              juce::String ("junk\n3\nabc\n5/4\n2/1\n") })
    {
        ScalaScale before = scale;
        EXPECT_FALSE (loadScalaTuning (scale, write ("bad.scl", text), *log).has_value()) << text;
        EXPECT_EQ (scale.count, before.count);
    }

    // Negative cents are a pitch below the unison: odd, but a finite table.
    const auto low = loadScalaTuning (scale, write ("low.scl", "low\n3\n-2400.0\n-1200.0\n2/1\n"), *log);
    ASSERT_TRUE (low.has_value());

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
    for (int i = 0; i < 1024; ++i)
        noise.append ("\x00\xff\x13\x80", 4);
    binary.replaceWithData (noise.getData(), noise.getSize());

    // Sparse: a gigabyte on paper, never read.
    const auto huge = folder / "huge.scl";
    huge.replaceWithText (twelveTone);
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 1024LL * 1024 * 1024);

    for (const auto& file : { binary, huge, folder.get() })
    {
        const auto started = juce::Time::getMillisecondCounter();
        EXPECT_FALSE (loadScalaTuning (scale, file, *log).has_value()) << file.getFileName();
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u) << file.getFileName();
        EXPECT_EQ (scale.count, before);
    }
}

TEST_F (ScalaTest, AScaleWithoutOctaveTakesTheOctaveAsPeriod)
{
    const auto tuning = loadScalaTuning (scale, write ("open.scl", "open\n3\n9/8\n5/4\n4/3\n"), *log);
    ASSERT_TRUE (tuning.has_value());
    EXPECT_EQ (scale.count, 4);
    EXPECT_EQ (tuning->getRatio (64), 2.0);
    EXPECT_EQ (tuning->getRatio (61), 9.0 / 8.0);
    EXPECT_EQ (tuning->getRatio (59), 4.0 / 3.0 / 2.0);
}

} // namespace vexa
