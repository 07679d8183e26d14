// Scala files of every size and shape, valid and damaged, played note by note
// through the preview engine, each file in a process of its own: a file that
// aborts, throws or hangs the engine ends only its process, and is counted.

#include "engine/EngineTestFiles.h"

#include <gtest/gtest.h>

namespace vexa
{

using namespace test;

namespace
{
    // Fixed, so each run builds the same scales. Every child gets this value plus its case index,
    // which lets a single case be repeated alone.
    constexpr juce::int64 seed = 48;
    constexpr int childTimeoutMs = 90000;
    constexpr int childrenAtOnce = 2;
    // Far above what the engine needs (about 100 MB) and far below a runaway.
    constexpr juce::int64 memoryBoundKb = 1024 * 1024;

    struct ScaleCase
    {
        juce::String name;
        juce::String text;
        // A valid scale: every note of it must sound.
        bool valid = false;
    };

    // The four decimals are needed: in a Scala file a pitch with a decimal point is read as cents,
    // and one without it as a ratio.
    juce::String centsLine (double cents)
    {
        return " " + juce::String (cents, 4) + "\n";
    }

    // Lines starting with an exclamation mark are Scala comments; the description, the note count
    // and the pitches follow. The count is passed separately from the pitches, so a damaged case
    // can state a number that does not match its lines.
    juce::String scaleText (const juce::String& name, int count, const juce::String& pitches)
    {
        return "! " + name + ".scl\n!\n" + name + "\n " + juce::String (count) + "\n!\n" + pitches;
    }

    // notes pitch lines: notes - 1 degrees below the octave, then the period.
    ScaleCase validScale (juce::Random& random, int notes, bool cents, const juce::String& period, double periodCents)
    {
        // Every period in makeCases is at least 1200 cents, so top is 1199 there and the degrees
        // fall from 1 up to just below 1198, even under a longer period such as 3/1.
        const auto top = std::min (periodCents, 1199.0);
        juce::Array<double> degrees;

        // Starts at 1 because the period is the last note. With notes at 1 no degree is added and
        // the period stands alone.
        for (int i = 1; i < notes; ++i)
            degrees.add (1.0 + random.nextDouble() * (top - 2.0));

        std::sort (degrees.begin(), degrees.end());
        juce::String pitches;

        for (const auto degree : degrees)
        {
            if (cents)
            {
                pitches << centsLine (degree);
            }
            else
            {
                // Below 2/1, or the line would end the list as its period.
                const auto denominator = 2 + random.nextInt (998);
                // Degree 700 over denominator 100 gives 100 * 1.498, cut to 149, so 149/100.
                // Degree 1 would give 100/100 and is raised to 101/100. Denominator 2 leaves just
                // 3/2, so ratio lines need not stay in ascending order.
                const auto numerator = juce::jlimit (denominator + 1, 2 * denominator - 1,
                                                     (int) std::floor (denominator * std::pow (2.0, degree / 1200.0)));
                pitches << " " << numerator << "/" << denominator << "\n";
            }
        }

        pitches << " " << period << "\n";
        // The name becomes a file and folder name later, so the slash of a ratio is replaced:
        // seven notes with period 4/1 could give "7-ratios-4_1".
        const auto name = juce::String (notes) + (cents ? "-cents-" : "-ratios-") + period.replaceCharacter ('/', '_');
        return { name, scaleText (name, notes, pitches), true };
    }

    juce::Array<ScaleCase> makeCases()
    {
        juce::Random random (seed);
        juce::Array<ScaleCase> cases;

        struct Period
        {
            const char* line;
            double cents;
        };
        const Period periods[] { { "2/1", 1200.0 }, { "1200.0", 1200.0 }, { "3/1", 1901.955 }, { "1586.3137", 1586.3137 }, { "4/1", 2400.0 } };
        const int sizes[] { 1, 5, 7, 12, 19, 31, 53, 128 };

        // Each size is built twice, once in cents and once in ratios, with periods two places
        // apart. Size 12 (i = 3) gets 1586.3137 for its cents scale and 2/1 for its ratio scale.
        for (int i = 0; i < (int) std::size (sizes); ++i)
        {
            const auto& centsPeriod = periods[(size_t) (i % 5)];
            const auto& ratioPeriod = periods[(size_t) ((i + 2) % 5)];
            cases.add (validScale (random, sizes[i], true, centsPeriod.line, centsPeriod.cents));
            cases.add (validScale (random, sizes[i], false, ratioPeriod.line, ratioPeriod.cents));
        }

        // Pelog-like: five uneven steps of an octave.
        cases.add ({ "pelog", scaleText ("pelog", 5, " 120.0\n 270.0\n 540.0\n 670.0\n 2/1\n"), true });

        juce::String garbage;

        // The codes run from 1 to 254 and leave out 0, which would end the string early.
        for (int i = 0; i < 400; ++i)
            garbage += juce::String::charToString ((juce::juce_wchar) (1 + random.nextInt (254)));

        // Two cases are added per size, so index 6 is the cents scale with 12 notes. Changing the
        // order or number of sizes above changes which scale gets truncated and converted below.
        const auto twelve = cases[6].text;
        juce::String twoHundred, manyDegrees;

        // Runs from 1 to 996 cents in steps of 5.
        for (int i = 0; i < 200; ++i)
            twoHundred << centsLine (1.0 + i * 5.0);

        // Runs from -6000 to 1056 cents in steps of 56, so most degrees lie below the starting
        // note, and no period line follows.
        for (int i = 0; i < 127; ++i)
            manyDegrees << centsLine (-6000.0 + i * 56.0);

        // Damaged: refused by the loader, or accepted with ratios no octave can bring in.
        const ScaleCase damaged[] {
            { "empty", "" },
            { "garbage", garbage },
            { "truncated", twelve.substring (0, twelve.length() / 2) },
            { "count-zero", scaleText ("zero", 0, " 3/2\n 2/1\n") },
            { "bad-pitches", scaleText ("bad", 4, " abc\n 1/0\n -3/2\n 2/1\n") },
            { "too-many", scaleText ("many", 200, twoHundred) },
            { "crlf", twelve.replace ("\n", "\r\n") },
            { "no-newline-at-end", scaleText ("end", 3, " 300.0\n 700.0\n 2/1") },
            { "huge-period-cents", scaleText ("huge", 3, " 300.0\n 700.0\n 100000.0\n") },
            { "huge-period-ratio", scaleText ("huger", 3, " 5/4\n 3/2\n 1e300/1\n") },
            { "tiny-degrees", scaleText ("tiny", 4, " 1/100000000\n -1000000.0\n 1/1e308\n 2/1\n") },
            { "degrees-below-unison", scaleText ("below", 4, " -500.0\n -1300.0\n 3/4\n 2/1\n") },
            { "no-period", scaleText ("open", 3, " 5/4\n 3/2\n") },
            { "127-degrees-no-period", scaleText ("full", 127, manyDegrees) },
            { "description-only", "only a description" },
        };

        // These keep valid at false, so the test accepts a refusal as well as a tuning with silent
        // notes.
        for (const auto& c : damaged)
            cases.add (c);

        return cases;
    }

    struct Outcome
    {
        bool hung = false, aborted = false, finite = false;
        int notes = 0, sounded = 0, tuningLines = -1;
        juce::int64 peakKb = -1;
        juce::String output;
    };

    // The space after the key is part of the match, so "tuning" does not pick up the
    // "tuning-log-lines" line. A missing key gives an empty string, which the numeric callers read
    // as 0.
    juce::String valueAfter (const juce::String& output, const juce::String& key)
    {
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.startsWith (key + " "))
                return line.fromFirstOccurrenceOf (" ", false, false);

        return {};
    }

    // A hung child is killed before its output is read, because reading goes on until the pipe
    // closes and would otherwise block on it.
    Outcome readOutcome (juce::ChildProcess& child, bool finished)
    {
        Outcome outcome;

        if (! finished)
        {
            outcome.hung = true;
            child.kill();
            child.waitForProcessToFinish (10000);
        }

        outcome.output = child.readAllProcessOutput();
        // Exit code 0 is not enough: the child must also have printed "done" at the start of a
        // line. A killed child counts as hung and not as aborted too.
        outcome.aborted = ! outcome.hung && (child.getExitCode() != 0 || ! outcome.output.contains ("\ndone"));
        outcome.finite = valueAfter (outcome.output, "finite") == "yes";
        // The first word of the line is the number of notes played and the last word the number
        // that sounded.
        const auto notes = valueAfter (outcome.output, "notes");
        outcome.notes = notes.upToFirstOccurrenceOf (" ", false, false).getIntValue();
        outcome.sounded = notes.fromLastOccurrenceOf (" ", false, false).getIntValue();
        outcome.tuningLines = valueAfter (outcome.output, "tuning-log-lines").getIntValue();
        outcome.peakKb = valueAfter (outcome.output, "peak-memory-kb").getLargeIntValue();
        return outcome;
    }
} // namespace

TEST (TuningPlay, EveryNoteOfEveryScaleFileRendersWithoutAbortHangOrRunawayMemory)
{
    TempFolder folder;
    const auto sample = writeWav (folder / "sine.wav", 44100.0, 2, 44100, sine (220.0, 44100.0));
    const auto cases = makeCases();
    int aborts = 0, hangs = 0;
    juce::int64 mostKb = 0;

    for (int first = 0; first < cases.size(); first += childrenAtOnce)
    {
        std::vector<std::unique_ptr<juce::ChildProcess>> children;
        const auto last = std::min (cases.size(), first + childrenAtOnce);

        for (int i = first; i < last; ++i)
        {
            const auto scaleFile = folder / (cases[i].name + ".scl");
            // The null line-ending argument writes the text unchanged. The default would convert
            // line breaks and wipe out the difference between the "crlf" case and the others.
            scaleFile.replaceWithText (cases[i].text, false, false, nullptr);
            children.push_back (std::make_unique<juce::ChildProcess>());
            ASSERT_TRUE (children.back()->start (juce::StringArray { VEXA_TUNING_PROGRAM, "--scale",
                                                                     scaleFile.getFullPathName(), "--sample",
                                                                     sample.getFullPathName(), "--seed",
                                                                     juce::String (seed + i), "--home",
                                                                     (folder / ("home-" + cases[i].name)).getFullPathName() },
                                                 juce::ChildProcess::wantStdOut))
                << cases[i].name;
        }

        // One deadline covers the whole batch. If the first child takes 30 s, the second has 60 s
        // left from this point.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) childTimeoutMs;

        for (int i = first; i < last; ++i)
        {
            auto& child = *children[(size_t) (i - first)];
            // Widened to 64 bits before subtracting, so a deadline already passed gives a negative
            // number that becomes 0, not a huge unsigned wait.
            const auto left = (int) std::max<juce::int64> (0, (juce::int64) deadline - (juce::int64) juce::Time::getMillisecondCounter());
            const auto outcome = readOutcome (child, child.waitForProcessToFinish (left));
            const auto& c = cases[i];

            std::cout << c.name << ": " << valueAfter (outcome.output, "tuning") << ", sounded " << outcome.sounded
                      << " of " << outcome.notes << (outcome.hung ? ", hung" : "") << (outcome.aborted ? ", aborted" : "")
                      << std::endl;
            hangs += outcome.hung ? 1 : 0;
            aborts += outcome.aborted ? 1 : 0;
            mostKb = std::max (mostKb, outcome.peakKb);

            EXPECT_FALSE (outcome.hung) << c.name << "\n"
                                        << outcome.output;
            EXPECT_FALSE (outcome.aborted) << c.name << "\n"
                                           << outcome.output;

            // The figures of a child that did not finish are incomplete, and checking them would
            // only add failures that follow from the first.
            if (outcome.hung || outcome.aborted)
                continue;

            EXPECT_TRUE (outcome.finite) << c.name;
            // All 768 notes must be played whatever the scale, even when the loader refuses it.
            EXPECT_EQ (outcome.notes, 6 * 128) << c.name;
            // A missing memory line reads as 0 and would pass the upper bound, so it is caught
            // here.
            EXPECT_GT (outcome.peakKb, 0) << c.name;
            EXPECT_LT (outcome.peakKb, memoryBoundKb) << c.name;
            // Said once per tuning, never once per note.
            EXPECT_LE (outcome.tuningLines, 1) << c.name;

            // Silent notes are allowed in a damaged scale, but the log must then mention them,
            // once.
            if (outcome.sounded < outcome.notes)
            {
                EXPECT_EQ (outcome.tuningLines, 1) << c.name;
            }

            if (c.valid)
            {
                EXPECT_TRUE (outcome.output.contains ("tuning accepted")) << c.name << "\n"
                                                                          << outcome.output;
                EXPECT_EQ (outcome.sounded, outcome.notes) << c.name << "\n"
                                                           << outcome.output;
            }
        }
    }

    std::cout << "tuning files " << cases.size() << ", notes played " << cases.size() * 6 * 128 << ", aborts "
              << aborts << ", hangs " << hangs << ", most memory " << mostKb / 1024 << " MB" << std::endl;
    EXPECT_EQ (aborts, 0);
    EXPECT_EQ (hangs, 0);
}

} // namespace vexa
