/*
 * Covers the way from render settings to a finished file: the target's name, the wait before a
 * render starts, the expected length and the check of the written WAV. Names are built from plain
 * facts about the sample together with the chosen render settings, and a piece is added when the
 * two agree that it applies. The tests for names, durations, debounce and length do no file
 * access; the last one writes real files and damages one of them.
 */
#include "engine/DragAndDropExecutor.h"
#include "engine/RenderTarget.h"
#include "engine/RenderedWav.h"
#include "platform/formatSeconds.h"
#include "support/AudioFixtures.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
RenderTarget::Facts kickFacts()
{
    RenderTarget::Facts facts;
    facts.filePath = "D:\\Loops\\Kick 01.wav";
    facts.separator = '\\';
    facts.sampleFrames = 88200;
    // Start and end are fractions of the sample's frames: 0.5 * 88200 gives the 44100 in the
    // trimmed part of the name.
    facts.startPoint = 0.0;
    facts.endPoint = 0.5;
    facts.stretchEnabled = true;
    facts.itemTempo = 120.0;
    facts.hostTempo = 128.0;
    facts.stretchPreset = 0;
    return facts;
}

RenderSettings trimmedAndStretched()
{
    RenderSettings rs;
    rs.trimmed = true;
    rs.stretched = true;
    return rs;
}
} // namespace

TEST (RenderTarget, TheKickExampleGivesItsNameAndBothHashes)
{
    const auto target = RenderTarget::buildPath (kickFacts(), trimmedAndStretched());
    EXPECT_EQ (target, "D:\\Loops\\Kick 01 Trimmed (0-44100) Stretched (120.00 - 128.00 Normal) [b8bdc466].wav");
    // The work file's name is derived from the finished target path, so a change in any piece of
    // that path feeds into it.
    EXPECT_EQ (RenderTarget::workFileName (target), "a97172253d77e52d.wav");
}

TEST (RenderTarget, OnlyTheFileNamesOwnExtensionIsReplaced)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* stem;
    };

    // A ".wav" or a dot in a folder name must be left alone, one extension at most is taken off,
    // its case does not matter, and a name without one is kept whole.
    const Case cases[] {
        { "/lib/drums.wav stems/Kick.wav", "/lib/drums.wav stems/", "Kick" },
        { "/lib/a.wav/b.wav.wav", "/lib/a.wav/", "b.wav" },
        { "/lib/loops/Kick", "/lib/loops/", "Kick" },
        { "/lib/v1.2/Snare.WAV", "/lib/v1.2/", "Snare" },
    };

    for (const auto& c : cases)
    {
        auto facts = kickFacts();
        facts.filePath = c.path;
        facts.separator = '/';
        const auto target = RenderTarget::buildPath (facts, trimmedAndStretched());

        EXPECT_TRUE (target.startsWith (juce::String (c.folder) + c.stem + " Trimmed (")) << target;
        EXPECT_TRUE (target.endsWith ("].wav")) << target;
        // The target must differ from the source, or a render would write over the sample it
        // reads.
        EXPECT_NE (target, juce::String (c.path));
    }
}

TEST (RenderTarget, ACustomFolderTakesTheFileName)
{
    auto facts = kickFacts();
    // Given without a trailing separator, which buildPath() has to add.
    facts.customFolder = "E:\\Renders";
    EXPECT_TRUE (RenderTarget::buildPath (facts, trimmedAndStretched())
                     .startsWith ("E:\\Renders\\Kick 01 Trimmed (0-44100)"));
}

TEST (RenderTarget, EachPieceAppearsUnderItsCondition)
{
    struct Case
    {
        const char* what;
        // Changes a fresh pair of facts and settings, so what one case sets cannot reach the next.
        std::function<void (RenderTarget::Facts&, RenderSettings&)> set;
        // The expected text without the bracketed hash, which the loop below appends.
        const char* suffix;
    };

    // Item and target keys are numbered differently: item keys 2, 3 and 4 are C maj, C min and C#,
    // while target keys 1, 3, 4 and 8 are C, D, D# and G. So 4 and 4 is a change from C# to D#,
    // and 3 and 1 is none. Gain is written in decibels, 20 * log10 (2) = 6.0. Fades are fractions
    // of the item's length: 0.25 * 3000 ms is 750 ms. The playback modes need no flag in the
    // settings.
    const Case cases[] {
        { "nothing", [] (auto&, auto&) {}, "" },
        { "trim flag without a trim", [] (auto&, auto& rs) { rs.trimmed = true; }, "" },
        { "stretch off in the state", [] (auto& f, auto& rs) { rs.stretched = true; f.stretchEnabled = false; }, "" },
        { "drums preset", [] (auto& f, auto& rs) { rs.stretched = f.stretchEnabled = true; f.stretchPreset = 1; f.itemTempo = 90.5; },
          " Stretched (90.50 - 120.00 Drums)" },
        { "target key", [] (auto& f, auto& rs) { rs.pitched = f.useTargetKey = true; f.itemKey = 3; f.targetKey = 8; },
          " Pitched (C min - G)" },
        { "same pitch class in another mode", [] (auto& f, auto& rs) { rs.pitched = f.useTargetKey = true; f.itemKey = 3; f.targetKey = 1; },
          "" },
        { "C# taken to D# is pitched", [] (auto& f, auto& rs) { rs.pitched = f.useTargetKey = true; f.itemKey = 4; f.targetKey = 4; },
          " Pitched (C# - D#)" },
        { "key and transpose", [] (auto& f, auto& rs) { rs.pitched = f.useTargetKey = true; f.itemKey = 2; f.targetKey = 3; f.transpose = -1.5; },
          " Pitched (C maj - D -- -1.50)" },
        { "transpose up", [] (auto& f, auto& rs) { rs.pitched = true; f.transpose = 2.0; }, " Pitched (+2.00)" },
        { "gain", [] (auto& f, auto& rs) { rs.gain = true; f.gain = 2.0f; }, " Gain +6.0dB" },
        { "gain down", [] (auto& f, auto& rs) { rs.gain = true; f.gain = 0.5f; }, " Gain -6.0dB" },
        { "silence", [] (auto& f, auto& rs) { rs.gain = true; f.gain = 0.0f; }, " Gain -Inf dB" },
        { "filters", [] (auto& f, auto& rs) { rs.filtered = true; f.lowPassSteep = true; f.lowPassCutoffText = "5.2 kHz";
                                              f.lowPassResonance = 2.5f; f.highPassCutoffText = "120 Hz"; },
          " Filtered (LP 12dB 5.2 kHz Q2.5 - HP 6dB 120 Hz Q1.0)" },
        { "fades", [] (auto& f, auto& rs) { rs.faded = true; f.itemLengthMs = 3000.0; f.fadeIn = 0.25f; f.fadeOut = 0.5f; },
          " Fade In 750ms Fade Out 1.5secs" },
        { "reversed", [] (auto& f, auto&) { f.playbackMode = 1; }, " Reversed" },
        { "ping-pong", [] (auto& f, auto&) { f.playbackMode = 2; }, " Ping-pong Forward" },
        { "ping-pong reverse", [] (auto& f, auto&) { f.playbackMode = 3; }, " Ping-pong Reverse" },
    };

    for (const auto& c : cases)
    {
        RenderTarget::Facts facts;
        facts.filePath = "/lib/Kick.wav";
        facts.separator = '/';
        RenderSettings rs;
        c.set (facts, rs);

        // The hash depends on the source path alone, so it is the same for each case. It keeps
        // samples with equal names from different folders apart.
        const auto hash = juce::String::toHexString ((juce::uint32) facts.filePath.hashCode());
        EXPECT_EQ (RenderTarget::buildSuffix (facts, rs), juce::String (c.suffix) + " [" + hash + "]") << c.what;
    }
}

TEST (FormatSeconds, WritesMillisecondsSecondsAndMinutes)
{
    // Milliseconds are cut off, so 0.8509 gives 850, while seconds are rounded to two decimals, so
    // 1.256 gives 1.26, and trailing zeros are dropped. Exactly 60 is still written in seconds; 90
    // is already split into minutes and seconds.
    const std::pair<double, const char*> cases[] {
        { 0.0, "0ms" },      { 0.8509, "850ms" }, { 1.0, "1secs" },    { 1.5, "1.5secs" }, { 2.0, "2secs" },
        { 10.0, "10secs" },  { 60.0, "60secs" },  { 1.256, "1.26secs" }, { 90.0, "1m30s" }, { 90.5, "1m30.5s" },
        { 120.0, "2m0s" },
    };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (formatSeconds (seconds), text) << seconds;
}

TEST (RenderDebounce, GrowsByFiveThirdsWhileARenderRunsAndNeverShrinks)
{
    // Asking while a render runs refuses the start and lengthens the interval: 150 * 5 / 3 = 250,
    // then 416 with the fraction dropped, then 693, which is capped at 450. A permitted start
    // leaves the interval as it is.
    DragAndDropExecutor::Debounce debounce;
    EXPECT_EQ (debounce.interval, 150);
    EXPECT_FALSE (debounce.shouldStart (true));
    EXPECT_EQ (debounce.interval, 250);
    EXPECT_FALSE (debounce.shouldStart (true));
    EXPECT_EQ (debounce.interval, 416);
    EXPECT_FALSE (debounce.shouldStart (true));
    EXPECT_EQ (debounce.interval, 450);
    EXPECT_FALSE (debounce.shouldStart (true));
    EXPECT_EQ (debounce.interval, 450);
    EXPECT_TRUE (debounce.shouldStart (false));
    EXPECT_EQ (debounce.interval, 450);
}

TEST (RenderLength, FollowsRateStretchPitchAndPingPong)
{
    // The facts carry over from step to step, so each expectation builds on the fields set before
    // it. The first is plain rate conversion: one second at 44.1 kHz becomes 48000 frames at 48
    // kHz.
    DragAndDropExecutor::LengthFacts facts;
    facts.regionFrames = 44100;
    facts.sourceRate = 44100.0;
    facts.outputRate = 48000.0;
    EXPECT_EQ (DragAndDropExecutor::expectedFrames (facts), 48000);

    facts.outputRate = 44100.0;
    facts.stretched = true;
    facts.sourceTempo = 120.0;
    // Going from 120 to 60 BPM doubles the duration, 44100 to 88200.
    facts.targetTempo = 60.0;
    facts.pitchSemitones = 12.0; // the stretcher keeps the duration
    EXPECT_EQ (DragAndDropExecutor::expectedFrames (facts), 88200);

    // The tempos are still set but no longer count; the 12 semitones now divide the length by 2.
    facts.stretched = false; // an octave up plays in half the time
    EXPECT_EQ (DragAndDropExecutor::expectedFrames (facts), 22050);

    // Ping-pong plays the region there and back, doubling 22050 to 44100.
    facts.pingPong = true;
    EXPECT_EQ (DragAndDropExecutor::expectedFrames (facts), 44100);
}

TEST (RenderedWav, TrustsOnlyAHeaderThatTheFileLengthBacks)
{
    test::TempFolder folder;
    const auto whole = folder / "whole.wav";
    ASSERT_TRUE (test::writeWav (whole, test::makeSignal (2, 1000, [] (int, int i) { return 0.001 * (i % 100); }),
                                 48000.0, 24));

    EXPECT_TRUE (RenderedWav::isWhole (whole));
    // Frames, channels and rate must each match; the three refusals below change one of them at a
    // time.
    EXPECT_TRUE (RenderedWav::isComplete (whole, 1000, 2, 48000));
    EXPECT_FALSE (RenderedWav::isComplete (whole, 1001, 2, 48000));
    EXPECT_FALSE (RenderedWav::isComplete (whole, 1000, 1, 48000));
    EXPECT_FALSE (RenderedWav::isComplete (whole, 1000, 2, 44100));

    // Cut short after the header was written: the header still counts 1000 frames.
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    const auto cut = folder / "cut.wav";
    // At 24 bits and two channels a frame takes 6 bytes, so 50 of the 1000 frames are missing.
    cut.replaceWithData (bytes.getData(), bytes.getSize() - 300);
    EXPECT_FALSE (RenderedWav::isWhole (cut));
    EXPECT_FALSE (RenderedWav::isComplete (cut, 1000, 2, 48000));

    const auto sixteen = folder / "sixteen.wav";
    ASSERT_TRUE (test::writeWav (sixteen, test::makeSignal (2, 1000, [] (int, int) { return 0.1; }), 48000.0, 16));
    // This file is undamaged and is still refused: the 24-bit file above passes, a 16-bit one does
    // not.
    EXPECT_FALSE (RenderedWav::isWhole (sixteen));

    const auto text = folder / "text.wav";
    // Begins with the right four letters but has no header behind them. A file that does not exist
    // gives false in the same way.
    text.replaceWithText ("RIFF not really");
    EXPECT_FALSE (RenderedWav::isWhole (text));
    EXPECT_FALSE (RenderedWav::isWhole (folder / "missing.wav"));
}

} // namespace vexa
