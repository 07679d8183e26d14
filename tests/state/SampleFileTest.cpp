/*
 * Checks the values a sample derives or restricts (key names, estimated tempo, markers, preview
 * names), its defaults, what a copy takes over, and which setters notify listeners. Most tests set
 * a value on a fresh sample and read it straight back. Notifications arrive later on the message
 * thread, so the listener test has to wait for them.
 */
#include "state/SampleFile.h"

#include "support/ChangeCounter.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (SampleFile, KeyNamesFollowTheTableAndOutOfRangeKeysShowADash)
{
    struct Case { int key; const char* name; int pitchClass; };
    // Keys run in threes per pitch: plain, major, minor. The pitch classes fit (key + 2) / 3 in
    // whole numbers, so key 20 gives 22 / 3 = 7, an F#. Key 37 shows a dash but still yields class
    // 13, so callers must not take the class as limited to 12.
    const Case cases[] {
        { -1, "-", 0 }, { 0, "-", 0 }, { 37, "-", 13 },
        { 1, "C", 1 }, { 2, "C maj", 1 }, { 3, "C min", 1 },
        { 4, "C#", 2 }, { 20, "F# maj", 7 }, { 30, "A min", 10 }, { 36, "B min", 12 },
    };

    for (const auto& c : cases)
    {
        SampleFile sample;
        sample.setKey (c.key);
        EXPECT_EQ (sample.getKeyName(), juce::String (c.name)) << "key " << c.key;
        EXPECT_EQ (sample.getKeyPitchClass(), c.pitchClass) << "key " << c.key;
    }

    // The table's first entry has its own text, which getKeyName does not show: key 0 reads as a
    // dash.
    EXPECT_STREQ (SampleFile::keyNames[0], "No Key");
}

TEST (SampleFile, TempoEstimateMakesTheSampleLastFourBeatsFoldedIntoRange)
{
    struct Case { int length; double tempo; };
    // Four beats over a length in milliseconds give 240000 / length, then halved or doubled into
    // range. 1000 gives 240, halved to 120; 8000 gives 30, doubled twice to 120; 1 gives 240000,
    // halved eleven times to 117.1875. 3200 gives 75, which sits on the excluded low end and
    // becomes 150.
    const Case cases[] { { 2000, 120.0 }, { 1000, 120.0 }, { 8000, 120.0 }, { 4000, 120.0 }, { 1500, 80.0 },
                         { 3200, 75.0 * 2.0 }, { 1, 117.1875 } };

    for (const auto& c : cases)
    {
        SampleFile sample;
        sample.setLength (c.length);
        // The return value is the length used, not the tempo, which is stored on the sample.
        EXPECT_EQ (sample.estimateTempoFromLength(), c.length);
        EXPECT_DOUBLE_EQ (sample.getTempo(), c.tempo) << "length " << c.length;
        EXPECT_GT (sample.getTempo(), SampleFile::tempoFoldLow);
        EXPECT_LE (sample.getTempo(), SampleFile::tempoFoldHigh);
    }

    SampleFile silent;
    silent.setTempo (99.0);
    // Without a length there is nothing to divide by, so the call returns 0 and keeps the tempo
    // already set.
    EXPECT_EQ (silent.estimateTempoFromLength(), 0);
    EXPECT_DOUBLE_EQ (silent.getTempo(), 99.0);
}

TEST (SampleFile, MarkersAreClampedToTheSample)
{
    SampleFile sample;
    // Markers are fractions of the sample, each clamped to 0..1 on its own. Nothing keeps the
    // start before the end: here they finish at 1.0 and 0.0.
    sample.setStartPoint (1.5);
    sample.setEndPoint (-0.2);
    EXPECT_DOUBLE_EQ (sample.getStartPoint(), 1.0);
    EXPECT_DOUBLE_EQ (sample.getEndPoint(), 0.0);

    sample.setStartPoint (-0.2);
    sample.setEndPoint (0.75);
    EXPECT_DOUBLE_EQ (sample.getStartPoint(), 0.0);
    EXPECT_DOUBLE_EQ (sample.getEndPoint(), 0.75);
}

TEST (SampleFile, DefaultsMatchTheStoredColumnDefaults)
{
    // The expected values are spelled out, so altering a default in SampleFile fails here and
    // prompts a look at the stored columns too.
    const SampleFile sample;
    EXPECT_DOUBLE_EQ (sample.getLowPassCutoff(), 140.0);
    EXPECT_DOUBLE_EQ (sample.getLowPassResonance(), 1.0);
    EXPECT_DOUBLE_EQ (sample.getHighPassCutoff(), 0.0);
    EXPECT_DOUBLE_EQ (sample.getHighPassResonance(), 1.0);
    EXPECT_DOUBLE_EQ (sample.getGain(), 1.0);
    EXPECT_DOUBLE_EQ (sample.getPeakLevel(), -1.0);
    EXPECT_EQ (sample.getSampleId(), -1);
    EXPECT_EQ (sample.getSourceId(), -1);
    EXPECT_TRUE (sample.isEndMarkerEnabled());
    EXPECT_FALSE (sample.existsOnDisk());
    EXPECT_FALSE (sample.hasPreviewFile());
}

TEST (SampleFile, CopyIsASnapshotWithoutListenersOrLiveMarks)
{
    SampleFile original;
    test::ChangeCounter listener { original };

    original.setFile (juce::File ("/tmp/a b/kick_1%.wav"));
    original.setLength (1234);
    original.setTempo (128.0);
    original.setKey (5);
    original.setLowPass (800.0, 2.0, 1);
    original.setHighPass (30.0, 0.7, 0);
    original.setFades (0.1, 0.2);
    original.setGain (0.5);
    original.setPeakLevel (0.9);
    original.setSourceId (3);
    original.setSampleId (42);
    original.setBroken (true);
    original.setPreviewQueued (true);
    original.setFileMissing (true);

    const SampleFile copy (original);
    EXPECT_EQ (copy.getFile(), original.getFile());
    EXPECT_EQ (copy.getLength(), 1234);
    EXPECT_DOUBLE_EQ (copy.getTempo(), 128.0);
    EXPECT_EQ (copy.getKey(), 5);
    EXPECT_DOUBLE_EQ (copy.getLowPassCutoff(), 800.0);
    // The slopes were set as 1 and 0, so they read back as true and false.
    EXPECT_TRUE (copy.getLowPassSlope());
    EXPECT_FALSE (copy.getHighPassSlope());
    EXPECT_DOUBLE_EQ (copy.getFadeOut(), 0.2);
    EXPECT_DOUBLE_EQ (copy.getGain(), 0.5);
    EXPECT_DOUBLE_EQ (copy.getPeakLevel(), 0.9);
    EXPECT_EQ (copy.getSourceId(), 3);
    EXPECT_EQ (copy.getSampleId(), 42);
    // These three marks were set on the original but describe its current state, so the copy
    // starts with them off.
    EXPECT_FALSE (copy.isBroken());
    EXPECT_FALSE (copy.isPreviewQueued());
    EXPECT_FALSE (copy.isFileMissing());
}

TEST (SampleFile, VisibleChangesReachListenersOnTheMessageThread)
{
    SampleFile sample;
    test::ChangeCounter listener { sample };

    sample.setTempo (90.0);
    // Still 0 right after the setter: the message is queued, not delivered inside the call.
    EXPECT_EQ (listener.count, 0);
    EXPECT_TRUE (listener.waitFor (1));
    EXPECT_TRUE (listener.allOnMessageThread);

    // Lets pending messages finish first, so that a late one from setTempo is not blamed on the
    // two silent setters below.
    const auto before = listener.settle();
    sample.setPeakLevel (0.3);
    sample.setSourceId (4);
    EXPECT_EQ (listener.settle(), before);
}

TEST (SampleFile, PreviewNameIsTheLowerCaseHexHashOfTheLink)
{
    const juce::String link ("https://store.example/previews/kick 1.ogg");
    EXPECT_EQ (SampleFile::previewNameFor (link), juce::String::toHexString (link.hashCode()) + ".ogg");
    EXPECT_EQ (SampleFile::previewNameFor (link), SampleFile::previewNameFor (link));
    // A one-letter link hashes to its character code: 97 for a, which is 61 in hex.
    EXPECT_EQ (SampleFile::previewNameFor ("a"), "61.ogg");
    EXPECT_EQ (SampleFile::previewNameFor (""), "0.ogg");
}

} // namespace vexa
