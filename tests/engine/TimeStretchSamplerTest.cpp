// Longer than most: the stretched sampler's cases share the written test files
// and the render helpers that compare them with the plain sampler.
#include "engine/BufferedSampleReader.h"
#include "engine/EngineTestFiles.h"
#include "engine/HostParameters.h"
#include "engine/PreviewStretcher.h"
#include "engine/SampleLoadListener.h"
#include "engine/StretchOptions.h"
#include "engine/TimeStretchSampler.h"
#include "support/LogCapture.h"

#include <rubberband/RubberBandStretcher.h>

#include <gtest/gtest.h>

namespace vexa
{

using namespace test;

namespace
{
constexpr double rate = 44100.0;
constexpr int second = 44100;

// Keeps what the sampler reports about loading. The tests that use it run the message loop until a
// report is there.
struct RecordingLoadListener : SampleLoadListener
{
    juce::StringArray failures;
    int loaded = 0;
    void sampleLoadFailed (const SampleFile&, int, int, const juce::String& message) override { failures.add (message); }
    void sampleLoaded (const SampleFile&, int, double, double) override { ++loaded; }
};

class SamplerTest : public ::testing::Test
{
protected:
    TempFolder folder;
    // A constant 0.5 makes each output frame show the gain applied to it, and the first zero show
    // where the note ended. The folder must stay declared above, since this writes into it.
    juce::File dc = writeWav (folder / "dc.wav", rate, 1, second, constant (0.5f));
};

// Returns the buffer's length when no frame is silent, so a note that didn't end can't pass for
// one that ended early.
int firstSilentFrameAfter (const juce::AudioBuffer<float>& out, int from)
{
    for (int i = from; i < out.getNumSamples(); ++i)
        if (out.getSample (0, i) == 0.0f)
            return i;

    return out.getNumSamples();
}
} // namespace

// In modes 0 and 1 a note lasts as long as the section up to the end point, in modes 2 and 3 twice
// as long. Mode 2 with an end of 0.5 gives 2 * 22050 = 44100 frames.
TEST_F (SamplerTest, EachPlaybackModeGivesItsLength)
{
    struct Case
    {
        int mode;
        double end;
        int frames;
    };

    const Case cases[] { { 0, 1.0, second },          { 1, 1.0, second },     { 2, 1.0, 2 * second },
                         { 3, 1.0, 2 * second },      { 0, 0.5, second / 2 }, { 1, 0.5, second / 2 },
                         { 2, 0.5, second } };

    for (const auto& c : cases)
    {
        // A new rig for each case, so no note or setting carries over.
        SamplerRig rig;
        rig.sampler.setPlaybackMode (c.mode);
        auto item = makeItem (dc);
        item->setEndPoint (c.end);
        ASSERT_TRUE (rig.load (*item));
        rig.sampler.trigger();
        // The limit is twice the longest length expected, so a note that runs on shows up as a
        // wrong number.
        EXPECT_EQ (rig.playedLength (4 * second), c.frames) << "mode " << c.mode << " end " << c.end;
    }
}

TEST_F (SamplerTest, LoopingPreviewKeepsPlayingPastTheEnd)
{
    SamplerRig rig;
    rig.sampler.setLoopPreview (true);
    auto item = makeItem (dc);
    item->setEndPoint (0.5);
    ASSERT_TRUE (rig.load (*item));
    rig.sampler.trigger();
    // Getting back the limit itself means the note was still sounding. The section is half a
    // second, so it has been played four times over.
    EXPECT_EQ (rig.playedLength (2 * second), 2 * second);
}

// A fade of 0.1 is 4410 of the 44100 frames. Half way up, at 2205, the 0.5 sample comes out at
// 0.25, and the fade-out starts at 44100 - 4410 = 39690.
TEST_F (SamplerTest, FadesAreTenthOfTheSampleRamps)
{
    SamplerRig rig;
    rig.sampler.setFades (0.1f, 0.1f);
    ASSERT_TRUE (rig.load (*makeItem (dc)));
    rig.sampler.trigger();
    const auto out = rig.render (second + 512);

    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_NEAR (out.getSample (0, 2205), 0.25f, 1e-4f);
    EXPECT_NEAR (out.getSample (0, 4409), 0.5f * 4409.0f / 4410.0f, 1e-4f);
    EXPECT_FLOAT_EQ (out.getSample (0, 4410), 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 39690), 0.5f);
    EXPECT_NEAR (out.getSample (0, 39690 + 2205), 0.25f, 1e-4f);
    // Searched from frame 1, because frame 0 is silent too, at the foot of the fade-in.
    EXPECT_EQ (firstSilentFrameAfter (out, 1), second);
}

// A ramp measured from the loop start at 0.5 would, for a start at 0.2 and a fade of 0.1, give a
// gain of -3. The note must stay between silence and the sample's own 0.5.
TEST_F (SamplerTest, AStartBeforeTheLoopStartNeverGivesAGainOutsideZeroToOne)
{
    SamplerRig rig;
    rig.sampler.setFades (0.1f, 0.0f);
    auto item = makeItem (dc);
    item->setStartPoint (0.5);
    item->setEndMarkerEnabled (true);
    ASSERT_TRUE (rig.load (*item));
    rig.sampler.trigger();
    // Lets the first note start from its usual place before the start is moved.
    rig.render (512);
    // Loop start 0.5; start again at 0.2, inside nothing the fade-in covers.
    rig.sampler.setPlayStart (0.2);
    rig.sampler.trigger();
    const auto out = rig.render (second);

    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        ASSERT_GE (out.getSample (0, i), 0.0f) << i;
        ASSERT_LE (out.getSample (0, i), 0.5f) << i;
    }
}

// 4410 frames are a tenth of a second at this rate. The preview loops, so nothing but the release
// can end the note; one frame of slack is left for the end being noticed a frame late.
TEST_F (SamplerTest, AReleaseTakesFortyFourHundredTenFrames)
{
    SamplerRig rig;
    rig.sampler.setLoopPreview (true);
    ASSERT_TRUE (rig.load (*makeItem (dc)));
    rig.sampler.trigger();
    rig.render (1000);
    rig.sampler.stopNote();
    const auto length = rig.playedLength (10000);
    EXPECT_GE (length, 4410);
    EXPECT_LE (length, 4411);
}

// -4 dB is 0.631, and 0.631 / 0.5 = 1.262. The stored peak decides, not the file's real level of
// 0.25, and the gain of 2 set beside it must not show.
TEST_F (SamplerTest, NormalisingPeakHalfToMinusFourDecibelsMultipliesBy1262)
{
    const auto quarter = writeWav (folder / "quarter.wav", rate, 1, second, constant (0.25f), 24);
    SamplerRig rig;
    rig.sampler.setGain (2.0f);
    rig.sampler.setNormalise (true, -4.0f);
    auto item = makeItem (quarter);
    item->setPeakLevel (0.5);
    ASSERT_TRUE (rig.load (*item));
    rig.sampler.trigger();
    auto out = rig.render (512);
    EXPECT_NEAR (out.getSample (0, 100) / 0.25f, 1.262f, 1e-3f);

    // Not analysed yet: the gain applies.
    auto unmeasured = makeItem (quarter);
    // The three items share one file and differ in their ids and in what is stored as the peak.
    unmeasured->setSampleId (7);
    ASSERT_TRUE (rig.load (*unmeasured));
    rig.sampler.trigger();
    out = rig.render (512);
    // 0.25 times the gain of 2, in contrast to the measured item above.
    EXPECT_NEAR (out.getSample (0, 100), 0.5f, 1e-4f);

    // Silence measured as peak 0 gets unity gain, never a non-finite one.
    auto silent = makeItem (quarter);
    silent->setSampleId (8);
    silent->setPeakLevel (0.0);
    ASSERT_TRUE (rig.load (*silent));
    rig.sampler.trigger();
    out = rig.render (512);
    EXPECT_NEAR (out.getSample (0, 100), 0.25f, 1e-4f);
}

TEST_F (SamplerTest, FiltersCutAtTheirCutoffs)
{
    const auto high = writeWav (folder / "sine4k.wav", rate, 1, second, sine (4000.0, rate), 24);
    const auto low = writeWav (folder / "sine100.wav", rate, 1, second, sine (100.0, rate), 24);

    // Gives the tone's level after the filters relative to an untouched one: 1 means passed
    // through. The first quarter of a second is skipped, so the filters' settling isn't measured.
    auto level = [&] (const juce::File& file, float highPass, float lowPass) {
        SamplerRig rig;
        rig.sampler.setFiltersEnabled (true);
        rig.sampler.setFilterShape (0.7071f, true, 0.7071f, true);
        rig.sampler.setCutoffs (highPass, lowPass);
        rig.sampler.setLoopPreview (true);
        rig.load (*makeItem (file));
        rig.sampler.trigger();
        const auto out = rig.render (second / 2);
        return out.getRMSLevel (0, second / 4, second / 4) / (0.5f / std::sqrt (2.0f));
    };

    // Both filters on but wide open, so the tone must pass. For the two cases after it, a
    // second-order slope gives (403 / 4000)^2, about 0.010, and (100 / 403)^2, about 0.061, just
    // under their limits.
    EXPECT_NEAR (level (high, 0.0f, 140.0f), 1.0f, 0.01f);
    // Low-pass at 403 Hz (value 60): 4 kHz is a decade above, 12 dB per octave.
    EXPECT_LT (level (high, 0.0f, 60.0f), 0.015f);
    // High-pass at 403 Hz: 100 Hz is two octaves below.
    EXPECT_LT (level (low, 60.0f, 140.0f), 0.08f);

    // The control values run on a curve, not in hertz: the first 60 steps multiply the frequency
    // by about 20, and the top value is exactly 22000.
    EXPECT_NEAR (HostParameters::cutoffToHertz (0.0f), 20.09f, 0.01f);
    EXPECT_NEAR (HostParameters::cutoffToHertz (60.0f), 403.4f, 0.1f);
    EXPECT_EQ (HostParameters::cutoffToHertz (140.0f), 22000.0f);
}

TEST_F (SamplerTest, MidiNote72PlaysAtTwiceTheSpeed)
{
    SamplerRig rig;
    rig.sampler.setMidiPlaybackMode (1); // Full: a one-shot that ignores note-off
    ASSERT_TRUE (rig.load (*makeItem (dc)));
    // Twelve notes above 60, which plays at the original pitch, is a ratio of 2, so 44100 frames
    // are used up in 22050.
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 127), 0);
    EXPECT_EQ (rig.playedLength (2 * second), second / 2);
}

// The sample is at 95 beats a minute and the host at 120, so the time ratio is 95 / 120 = 0.7917:
// shorter than the original.
TEST_F (SamplerTest, FollowsTheHostTempoAndTargetKey)
{
    SamplerRig rig;
    rig.sampler.setStretchEnabled (true);
    rig.sampler.setTempo (120.0);
    ASSERT_TRUE (rig.load (*makeItem (dc, 95.0, 1))); // C
    rig.sampler.trigger();
    const auto out = rig.render (2 * second);
    EXPECT_NEAR (rig.sampler.getTimeRatio(), 95.0 / 120.0, 1e-4);
    EXPECT_NEAR (rig.sampler.getTimeRatio(), 0.7917, 1e-4);

    // The stretched one-shot lasts 0.7917 of the sample: its end (where the
    // level falls through half) comes that much earlier.
    int last = 0, first = -1;

    for (int i = 0; i < out.getNumSamples(); ++i)
        if (std::abs (out.getSample (0, i)) > 0.25f)
        {
            // Ends up at the last frame above half the level; the first one is kept only once.
            // Together they give the stretched note's start and end.
            last = i;
            if (first < 0)
                first = i;
        }
    // The stretcher's own delay must not be heard as silence before the note.
    EXPECT_LT (first, 64);

    // 0.7917 * 44100 is about 34914 frames, with 882 allowed either way for the stretcher's
    // smeared edge.
    EXPECT_NEAR ((double) last, 0.7917 * second, 0.02 * second);

    // Pitch by the voice: transpose +12 plays twice as fast, the stretcher restores the length.
    rig.sampler.setPitchViaStretcher (false);
    rig.sampler.setTranspose (12.0);
    // A block is rendered after each change, before the ratio that follows from it is read.
    rig.render (512);
    // The voice now consumes the sample twice as fast, so the stretcher has to lengthen by 2 *
    // 0.7917.
    EXPECT_NEAR (rig.sampler.getTimeRatio(), 1.5833, 1e-4);

    rig.sampler.setPitchViaStretcher (true);
    rig.sampler.setTranspose (0.0);
    rig.sampler.setTargetKey (8); // G: down five, not up seven
    rig.render (512);
    EXPECT_NEAR (rig.sampler.getPitchScale(), std::pow (2.0, -5.0 / 12.0), 1e-6);
    rig.sampler.setTargetKey (7); // F sharp: up six
    rig.render (512);
    EXPECT_NEAR (rig.sampler.getPitchScale(), std::pow (2.0, 6.0 / 12.0), 1e-6);

    // The shorter way round the octave is taken: from 1 to 8 is 7 up or 5 down, so -5. The tie at
    // six goes up, and key 0 asks for no shift.
    EXPECT_EQ (BufferedSampleReader::keyDistance (1, 8), -5);
    EXPECT_EQ (BufferedSampleReader::keyDistance (1, 7), 6);
    EXPECT_EQ (BufferedSampleReader::keyDistance (0, 7), 0);
}

TEST (SamplerLatency, FollowsTheStretcher)
{
    juce::SharedResourcePointer<MainLog> log;
    TimeStretchSampler sampler (*log);
    sampler.setZeroLatency (false);
    // Before prepare() there is no sample rate to go by, yet a latency can be asked for already.
    // After prepare() the figure must match the library's.
    EXPECT_EQ (sampler.getLatencySamples(), 1025);
    sampler.setZeroLatency (true);
    EXPECT_EQ (sampler.getLatencySamples(), 0);

    sampler.setZeroLatency (false);
    sampler.prepare (512, 44100.0);
    // Built apart from the sampler with the options expected of its default stretcher, so a change
    // to those defaults shows up here as a different latency.
    RubberBand::RubberBandStretcher reference (44100, 2,
                                               RubberBand::RubberBandStretcher::OptionProcessRealTime
                                                   | RubberBand::RubberBandStretcher::OptionPitchHighQuality);
    EXPECT_EQ (sampler.getLatencySamples(), (int) reference.getLatency());
    EXPECT_GT (sampler.getLatencySamples(), 0);
    // With stretching off there is nothing to wait for, even though zero latency wasn't asked for.
    sampler.setStretchEnabled (false);
    EXPECT_EQ (sampler.getLatencySamples(), 0);
}

// Mode 0 loops and ends on a note-off, mode 1 plays to its end whatever comes, mode 2 plays once
// but can be cut short.
TEST_F (SamplerTest, MidiModesDecideWhatANoteOffDoes)
{
    struct Case
    {
        int mode;
        bool releasedByNoteOff;
        bool loops;
    };

    for (const auto c : { Case { 0, true, true }, Case { 1, false, false }, Case { 2, true, false } })
    {
        SamplerRig rig;
        rig.sampler.setMidiPlaybackMode (c.mode);
        auto item = makeItem (dc);
        // A section of 11025 frames. After the first 512, an unreleased note has 10513 or more to
        // go, well beyond the 4410 of a release, so the two can't be confused.
        item->setEndPoint (0.25);
        ASSERT_TRUE (rig.load (*item));
        rig.midi.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 127), 0);
        rig.render (512);
        // A note-off on another channel releases the note with the same number.
        rig.midi.addEvent (juce::MidiMessage::noteOff (9, 60), 0);
        const auto afterOff = rig.playedLength (second);
        // Compares two truth values, so a mode that releases when it shouldn't fails as well as
        // one that doesn't release.
        EXPECT_EQ (afterOff < 4412, c.releasedByNoteOff) << "mode " << c.mode;

        rig.midi.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 127), 0);
        const auto whole = rig.playedLength (second);
        // Reaching the limit of 44100 frames from an 11025-frame section means the note looped.
        EXPECT_EQ (whole == second, c.loops) << "mode " << c.mode;

        // These controllers end the note in mode 1 too, where a note-off does nothing.
        for (const auto controller : { 120, 123 })
        {
            rig.midi.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 127), 0);
            rig.render (100);
            rig.midi.addEvent (juce::MidiMessage::controllerEvent (3, controller, 0), 0);
            EXPECT_LE (rig.playedLength (second), 4411) << "mode " << c.mode << " cc " << controller;
        }

        // Changing the mode stops a MIDI note at once.
        rig.midi.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 127), 0);
        rig.render (100);
        // Adding one modulo 3 gives another mode in each case: 0 to 1, 1 to 2, 2 to 0.
        rig.sampler.setMidiPlaybackMode ((c.mode + 1) % 3);
        // One frame is enough, so the note is cut and not put into its release.
        rig.render (1);
        EXPECT_FALSE (rig.sampler.isNotePlaying());
    }
}

TEST_F (SamplerTest, TriggerEventsStartAndReleaseThePreviewNote)
{
    SamplerRig rig;
    rig.sampler.setLoopPreview (true);
    ASSERT_TRUE (rig.load (*makeItem (dc)));

    // trigger() without an event starts at the next block's first frame; the events further down
    // carry their own position.
    rig.sampler.trigger();
    auto out = rig.render (512);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.5f);
    EXPECT_TRUE (rig.sampler.isPreviewPlaying());

    rig.midi.addEvent (TimeStretchSampler::makeTriggerEvent (TimeStretchSampler::triggerRelease), 0);
    EXPECT_LE (rig.playedLength (second), 4411);

    rig.midi.addEvent (TimeStretchSampler::makeTriggerEvent (TimeStretchSampler::triggerStartOnBoundary), 300);
    out = rig.render (512);
    // The start is exact to the frame: silence at 299, full level at 300.
    EXPECT_EQ (out.getSample (0, 299), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 300), 0.5f);

    // A host note-on at frame 0 is handled first; the preview note replaces it.
    rig.sampler.trigger();
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 127), 0);
    // Both notes are pending for this block. Had the MIDI note come second, it would have replaced
    // the preview note.
    rig.render (64);
    EXPECT_TRUE (rig.sampler.isPreviewPlaying());

    // A preview note is released by a MIDI note-off for note 60.
    rig.midi.addEvent (juce::MidiMessage::noteOff (2, 60), 0);
    EXPECT_LE (rig.playedLength (second), 4411);
}

// Splitting the block at an event gives exact timing but costs a render call per piece, so events
// close behind a split are moved to it.
TEST_F (SamplerTest, SubBlockSplitRules)
{
    SamplerRig rig;
    rig.sampler.setMidiPlaybackMode (2);

    // The first event splits from an offset of 1.
    ASSERT_TRUE (rig.load (*makeItem (dc)));
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 1);
    auto out = rig.render (512);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 1), 0.5f);
    // stopVoice() and a block after it leave silence for the next part, whose checks depend on
    // starting from nothing.
    rig.sampler.stopVoice();
    rig.render (512);

    // A later event less than 32 frames after the split is handled at the split.
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 100);
    rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 110);
    out = rig.render (512);
    // 110 is 10 frames after the split at 100, so the all-notes-off is handled together with the
    // note-on and the note doesn't sound.
    EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f);

    // ... and one 32 frames or more after it splits the block.
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 100);
    rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 140);
    out = rig.render (512);
    // 140 is 40 frames after the split, so the note plays at full level up to there, and the
    // release ramp has brought it below that by 141.
    EXPECT_FLOAT_EQ (out.getSample (0, 139), 0.5f);
    EXPECT_LT (out.getSample (0, 141), 0.5f);
}

// Sizes of one frame, a small odd number, one over 8192 and a very large block, with the stretcher
// off and on.
TEST_F (SamplerTest, AnyHostBlockSizeIsRendered)
{
    for (const auto stretch : { false, true })
    {
        for (const auto blockSize : { 1, 7, 8193, 65536 })
        {
            SamplerRig rig (44100.0, blockSize);
            rig.sampler.setStretchEnabled (stretch);
            rig.sampler.setLoopPreview (true);
            ASSERT_TRUE (rig.load (*makeItem (dc)));
            rig.sampler.trigger();
            // At least three blocks, and at least 4096 frames so the small sizes get past the
            // stretcher's start: size 7 renders 4096, size 65536 renders 196608.
            const auto frames = std::max (4096, 3 * blockSize);
            const auto out = rig.render (frames, blockSize);

            // Plain playback must reproduce the constant exactly. The stretcher only comes close
            // to it, so its level is measured over the second half, after it has started up.
            if (! stretch)
                EXPECT_EQ (out.getMagnitude (0, 0, frames), 0.5f) << blockSize;
            else
                EXPECT_GT (out.getRMSLevel (0, frames / 2, frames / 2), 0.3f) << blockSize;

            // The preview loops, so it must still be sounding however many times the sample has
            // run out.
            EXPECT_TRUE (rig.sampler.isNotePlaying()) << blockSize;
        }
    }
}

// Loading replaces what the next note plays, not what is sounding, so a running note isn't cut or
// switched part way.
TEST_F (SamplerTest, ANewSampleIsPlayedFromTheNextNoteStart)
{
    const auto other = writeWav (folder / "other.wav", rate, 2, second, constant (-0.25f));
    SamplerRig rig;
    rig.sampler.setLoopPreview (true);
    ASSERT_TRUE (rig.load (*makeItem (dc)));
    rig.sampler.trigger();
    EXPECT_FLOAT_EQ (rig.render (512).getSample (0, 10), 0.5f);

    ASSERT_TRUE (rig.load (*makeItem (other)));
    // Still the first sample's 0.5, although the second has finished loading.
    EXPECT_FLOAT_EQ (rig.render (512).getSample (0, 10), 0.5f);
    rig.sampler.trigger();
    // Read from the second channel, with a level of the opposite sign, so neither the old mono
    // sample nor a missing channel could pass.
    EXPECT_FLOAT_EQ (rig.render (512).getSample (1, 10), -0.25f);
    EXPECT_EQ (rig.sampler.getNumChannels(), 2);
    EXPECT_EQ (rig.sampler.getSampleFile().getFile(), other);
}

TEST_F (SamplerTest, AnUnreadableFileIsReportedAndPlaysSilence)
{
    const auto text = folder / "notes.wav";
    text.replaceWithText ("this is not audio");
    // Declared before the rig, so it is destroyed after the sampler that was given its address.
    RecordingLoadListener listener;
    SamplerRig rig;
    rig.sampler.setLoadListener (&listener);
    rig.sampler.setSampleIdentity (5, 6);
    // True means that loading has settled, not that the file could be read.
    ASSERT_TRUE (rig.load (*makeItem (text)));
    // The report arrives through the message loop, so it has to run before the text can be looked
    // at.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.failures.size() == 1; }));
    EXPECT_TRUE (listener.failures[0].startsWith ("Couldn't read " + text.getFullPathName()));
    EXPECT_TRUE (listener.failures[0].endsWith ("Would you like to remove it from the library database?"));

    rig.sampler.trigger();
    EXPECT_EQ (rig.render (2048).getMagnitude (0, 2048), 0.0f);

    // A failed load must not stick: the next good file plays as usual.
    ASSERT_TRUE (rig.load (*makeItem (dc)));
    rig.sampler.trigger();
    EXPECT_FLOAT_EQ (rig.render (512).getSample (0, 10), 0.5f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.loaded == 1; }));
}

// Files the opener refuses (noise, a header outside its bounds) play
// silence, and the log says which file and why.
TEST_F (SamplerTest, ARefusedFilePlaysSilenceAndTheLogSaysWhy)
{
    juce::MemoryBlock bytes;
    dc.loadFileAsData (bytes);
    const std::string raw ((const char*) bytes.getData(), 256);
    const auto fmt = raw.find ("fmt ");
    ASSERT_NE (fmt, std::string::npos);
    // In a WAV header the chunk name and its size take 4 bytes each and the format tag 2, so the
    // channel count starts 10 bytes after "fmt ".
    const auto channels = fmt + 10;
    // Stored low byte first: 2881 is 11 * 256 + 65, so 65 and then 11.
    bytes[channels] = (char) (2881 & 0xff);
    bytes[channels + 1] = (char) (2881 >> 8);
    const auto wide = folder / "wide.wav";
    wide.replaceWithData (bytes.getData(), bytes.getSize());

    // A fixed seed, so the noise is the same on each run. It overwrites the buffer only after the
    // wide file has been written from it.
    juce::Random random (46);

    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);

    const auto noise = folder / "noise.wav";
    noise.replaceWithData (bytes.getData(), bytes.getSize());

    for (const auto& [file, why] : { std::pair { wide, "channels 2881" }, std::pair { noise, "no format reads it" } })
    {
        // Set up before the rig, so it is listening when the load writes its reason.
        LogCapture log;
        SamplerRig rig;
        ASSERT_TRUE (rig.load (*makeItem (file)));
        // Settled but not ready: the load is over and there is nothing to play.
        EXPECT_FALSE (rig.sampler.isRequestedSampleReady());
        rig.sampler.trigger();
        EXPECT_EQ (rig.render (2048).getMagnitude (0, 2048), 0.0f) << why;
        EXPECT_TRUE (log.contains ("TimeStretchSampler:: Couldn't play " + file.getFullPathName() + ", status 0 ("
                                   + why + ")"))
            << log.text();
    }
}

TEST_F (SamplerTest, ANoteAskedForWhileItsSampleOpensStartsWhenItArrives)
{
    // A minute of audio, so that opening takes long enough for the trigger to come first.
    const auto longFlac = writeFlac (folder / "long.flac", rate, 2, 60 * second, constant (0.5f));
    SamplerRig rig;
    rig.sampler.setLoopPreview (true);
    rig.sampler.setSampleFile (*makeItem (longFlac));
    rig.sampler.trigger();
    juce::AudioBuffer<float> buffer (2, 512);
    // The audio thread goes on rendering while the file opens, however long that takes.
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    while (rig.sampler.isLoading() && juce::Time::getMillisecondCounter() < deadline)
        rig.sampler.render (buffer, rig.midi, 512);

    // Stops here if the deadline ended the loop, rather than failing later on a silent note.
    ASSERT_FALSE (rig.sampler.isLoading());

    const auto out = rig.render (1024);
    // Looks some way into the output and not at frame 0, leaving the waiting note room to start.
    EXPECT_FLOAT_EQ (out.getSample (0, 600), 0.5f);
}

TEST_F (SamplerTest, ANoteWhileARestoredSampleIsAwaitedStartsWhenItIsReadyNeverDropped)
{
    const auto other = writeWav (folder / "other.wav", rate, 1, second, constant (-0.25f));
    SamplerRig rig;
    ASSERT_TRUE (rig.load (*makeItem (dc)));

    // Held while the instance starts up, or played while the restore is on its
    // way: either note waits, and the sample it had before never sounds.
    for (const bool startingUp : { true, false })
    {
        // The order matters: waiting is announced first, then the note comes, then the sample is
        // set, and last the restore is declared settled.
        rig.sampler.awaitRestoredSample();
        juce::MidiBuffer note;
        note.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 100);

        // The two ways a note can arrive early: handed over as held, or in a block that is
        // rendered while the sample is still awaited.
        if (startingUp)
            rig.sampler.holdNotes (note);
        else
            rig.midi = note;

        // The sample loaded earlier is still there and could sound; silence shows that the note
        // was kept back.
        EXPECT_EQ (rig.render (2048).getMagnitude (0, 2048), 0.0f) << startingUp;

        rig.sampler.setSampleFile (*makeItem (startingUp ? other : dc));
        rig.sampler.restoredSampleSettled();
        // The first pass goes from 0.5 to -0.25 and the second back again, so the level tells the
        // restored sample from the previous one.
        const auto expected = startingUp ? -0.25f : 0.5f;
        auto out = rig.render (512);

        // The audio thread goes on rendering while the file opens, however long that takes.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        while (out.getMagnitude (0, 0, 512) == 0.0f && juce::Time::getMillisecondCounter() < deadline)
            out = rig.render (512);

        EXPECT_FLOAT_EQ (out.getSample (0, 10), expected) << startingUp;   // at once, from the block's start
        rig.sampler.stopNote();
        // More than the 4410 frames of a release, so the next pass starts from silence.
        rig.render (8192);
    }
}

TEST_F (SamplerTest, ChannelsAreSharedOrMixedToFitTheBlock)
{
    const auto stereo = writeWav (folder / "stereo.wav", rate, 2, second,
                                  [] (int channel, juce::int64) { return channel == 0 ? 0.5f : -0.25f; });
    SamplerRig rig;
    ASSERT_TRUE (rig.load (*makeItem (stereo)));
    rig.sampler.trigger();
    // Two channels into one are averaged: (0.5 - 0.25) / 2 = 0.125. A sum would give 0.25.
    EXPECT_FLOAT_EQ (rig.render (512, 512, 1).getSample (0, 10), 0.125f);

    ASSERT_TRUE (rig.load (*makeItem (dc)));
    rig.sampler.trigger();
    const auto out = rig.render (512);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.5f);
    // One channel into two is copied at full level, not divided between them.
    EXPECT_FLOAT_EQ (out.getSample (1, 10), 0.5f);
}

TEST (SamplerItems, GetSampleFileWithoutAnItemThrows)
{
    juce::SharedResourcePointer<MainLog> log;
    TimeStretchSampler sampler (*log);
    EXPECT_FALSE (sampler.hasSampleFile());
    // Asking without an item is an error and not an empty answer, so a caller has to check
    // hasSampleFile() first.
    EXPECT_THROW (sampler.getSampleFile(), std::runtime_error);
}

} // namespace vexa

namespace vexa
{

using namespace test;

// Covers rates, channel counts, bit depths and lengths far from the usual. The host runs at 48
// kHz, so most of the files need their rate converted as well.
TEST (SamplerBadInput, EveryFileShapePlaysFiniteAudioOrSilence)
{
    TempFolder folder;

    struct Case
    {
        juce::String name;
        double fileRate;
        int channels;
        juce::int64 frames;
        int bits;
        bool flac;
        bool sounds;
    };

    const Case cases[] {
        { "mono8k8bit", 8000.0, 1, 8000, 8, false, true },      { "stereo192k32f", 192000.0, 2, 20000, 32, false, true },
        { "six24", 48000.0, 6, 20000, 24, false, true },         { "eight16", 96000.0, 8, 20000, 16, false, true },
        { "oneframe", 44100.0, 1, 1, 16, false, true },          { "flac8ch24", 48000.0, 8, 20000, 24, true, true },
        { "flacmono192k", 192000.0, 1, 20000, 16, true, true },  { "flac1frame", 44100.0, 2, 1, 16, true, true },
        { "empty", 44100.0, 1, 0, 16, false, false },
    };

    for (const auto stretch : { false, true })
    {
        for (const auto& c : cases)
        {
            const auto file = c.flac ? writeFlac (folder / (c.name + ".flac"), c.fileRate, c.channels, c.frames,
                                                  constant (0.5f), c.bits)
                                     : writeWav (folder / (c.name + ".wav"), c.fileRate, c.channels, c.frames,
                                                 constant (0.5f), c.bits);
            SamplerRig rig (48000.0, 512);
            rig.sampler.setStretchEnabled (stretch);
            rig.sampler.setFiltersEnabled (true);
            // No peak is stored on these items, so normalising has no measurement to work from.
            rig.sampler.setNormalise (true, 0.0f);
            ASSERT_TRUE (rig.load (*makeItem (file)));
            rig.sampler.trigger();
            const auto out = rig.render (8192);
            // Gathered over the whole buffer, so a bad file gives one message and not thousands.
            auto finite = true;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    finite = finite && std::isfinite (out.getSample (ch, i));

            EXPECT_TRUE (finite) << c.name << " stretch " << stretch;

            // An empty file loads like the others but must give exact silence.
            if (! c.sounds)
            {
                EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f) << c.name;
            }
            else if (c.frames > 1000)
            {
                EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.1f) << c.name << " stretch " << stretch;
            }
        }
    }
}

// A damaged float file holds what no speaker should get: the engine's
// output stays finite and within its ceiling, whatever the samples, the
// stored peak (normalisation lifts by at most its cap) or the gain.
TEST (SamplerBadInput, DamagedSamplesNeverLeaveTheEngineBeyondItsCeiling)
{
    TempFolder folder;
    // Four frames in turn: not a number, a huge or infinite value, one far over full scale, and an
    // ordinary one. The ordinary frames show whether the damage spreads, as a filter's memory
    // would let it.
    const Signal damaged = [] (int ch, juce::int64 frame)
    {
        switch (frame % 4)
        {
            case 0:
                return std::numeric_limits<float>::quiet_NaN();
            case 1:
                return ch == 0 ? 2.16e9f : -std::numeric_limits<float>::infinity();
            case 2:
                return 1349.0f;
            default:
                return -0.5f;
        }
    };
    // 32 bits, because integer samples can't hold these values.
    const auto hot = writeWav (folder / "hot.wav", 44100.0, 2, 44100, damaged, 32);
    const auto quiet = writeWav (folder / "quiet.wav", 44100.0, 1, 44100, constant (0.001f), 24);

    struct Case
    {
        juce::File file;
        double storedPeak;
        bool stretch, filters;
    };

    for (const auto& c : { Case { hot, -1.0, false, false }, Case { hot, 1.0e-9, false, true },
                           Case { hot, 1.0e-9, true, false }, Case { quiet, 1.0e-30, false, false },
                           Case { quiet, 0.001, true, true } })
    {
        SamplerRig rig;
        rig.sampler.setStretchEnabled (c.stretch);
        rig.sampler.setFiltersEnabled (c.filters);
        // 3.162 is +10 dB, on top of what normalising adds.
        rig.sampler.setGain (3.1622779f);
        rig.sampler.setNormalise (true, 0.0f);
        auto item = makeItem (c.file);
        // With a target of 0 dB the lift is 1 / peak, so 1e-9 asks for a factor of a thousand
        // million and makes the cap matter.
        item->setPeakLevel (c.storedPeak);
        ASSERT_TRUE (rig.load (*item));
        rig.sampler.trigger();
        const auto out = rig.render (16384);
        const auto what = c.file.getFileName() + " peak " + juce::String (c.storedPeak) + " stretch "
                          + juce::String ((int) c.stretch) + " filters " + juce::String ((int) c.filters);
        float peak = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const auto x = out.getSample (ch, i);
                // Checked before the maximum, which could pass over a NaN and report a harmless
                // peak.
                ASSERT_TRUE (std::isfinite (x)) << what;
                peak = std::max (peak, std::abs (x));
            }

        // The ceiling holds in all five cases, with or without stretcher and filters.
        EXPECT_LE (peak, TimeStretchSampler::outputCeiling) << what;

        // A quiet file with a tiny stored peak is lifted by the cap at most.
        if (c.file == quiet && ! c.stretch)
        {
            // Applies to the unstretched quiet case, where the lift is the cap and the +10 dB gain
            // isn't added to it.
            EXPECT_NEAR (peak, 0.001f * (float) TimeStretchSampler::maxNormaliseGain, 1.0e-4f) << what;
        }
    }
}

// Both tempos are 0, and 0 / 0 isn't a number. The ratio must come out as exactly 1, not as a NaN
// passed on to the stretcher.
TEST (SamplerBadInput, AHostTempoOfZeroStretchesAtRatioOne)
{
    TempFolder folder;
    const auto file = writeWav (folder / "dc.wav", 44100.0, 1, 44100, constant (0.5f));
    SamplerRig rig;
    rig.sampler.setStretchEnabled (true);
    rig.sampler.setTempo (0.0);
    ASSERT_TRUE (rig.load (*makeItem (file, 0.0)));
    rig.sampler.trigger();
    rig.render (512);
    EXPECT_EQ (rig.sampler.getTimeRatio(), 1.0);
}

} // namespace vexa

namespace vexa
{

using namespace test;

namespace
{
    // A one-second DC sample played one-shot (Full mode), so a note's length
    // shows its speed.
    class SamplerTuning : public ::testing::Test
    {
    protected:
        void SetUp() override { rig.sampler.setMidiPlaybackMode (1); }

        // The tuning is set before the sample, so the first note played already uses it.
        bool load (const TuningTable& table)
        {
            rig.sampler.setTuning (table);
            return rig.load (*makeItem (file));
        }

        TempFolder folder;
        juce::File file = writeWav (folder / "dc.wav", 44100.0, 1, 44100, constant (0.5f));
        SamplerRig rig;
        // Starts as equal temperament; the tests change single notes in it.
        TuningTable table;
    };
} // namespace

TEST_F (SamplerTuning, ALoadedTuningGivesTheNotesTheirRatios)
{
    // Only this note is changed. At 1.5 times the speed, 44100 frames last 29400.
    table.setRatio (61, 1.5);
    ASSERT_TRUE (load (table));
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 127), 0);
    EXPECT_EQ (rig.playedLength (44100), 29400);

    // The preview note keeps the sample's own pitch.
    rig.sampler.trigger();
    // The preview note has the full length, although the tuning is still loaded.
    EXPECT_EQ (rig.playedLength (88200), 44100);
}

TEST_F (SamplerTuning, NotesBeyondTheRenderedRangeAreFoldedByOctavesAndUnusableOnesStaySilent)
{
    table.setRatio (100, 1024.0);                                  // two octaves over the top: 256
    table.setRatio (10, 1.0 / 2048.0);                             // three under the bottom: 1/256
    table.setRatio (101, std::numeric_limits<double>::infinity()); // no octave brings these in
    table.setRatio (102, 0.0);
    table.setRatio (103, std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE (load (table));

    // Renders one frame at a time, so the length is exact and the loop stops on the frame where
    // the note ends. A note that reaches the limit gives limit + 1.
    auto play = [this] (int note, int limit)
    {
        rig.midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        juce::AudioBuffer<float> buffer (2, 1);
        auto loudest = 0.0f;
        int frames = 0;

        for (; frames < limit; ++frames)
        {
            rig.sampler.render (buffer, rig.midi, 1);
            rig.midi.clear();
            // Kept across the whole note, so even one frame of sound from an unusable ratio is
            // noticed.
            loudest = std::max (loudest, buffer.getMagnitude (0, 1));

            if (! rig.sampler.isNotePlaying())
                break;
        }

        return std::make_pair (frames + 1, loudest);
    };

    // 1024 is halved twice to 256, and 44100 / 256 = 172.3 takes 173 frames.
    EXPECT_EQ (play (100, 1000).first, 173); // 44100 / 256
    // Equal temperament still: 2^(39/12) is in range.
    EXPECT_NEAR (play (99, 10000).first, 44100.0 / std::pow (2.0, 39.0 / 12.0), 1.0);
    // At 1/256 the sample would last over 11 million frames, so just its level is checked, over
    // two seconds.
    EXPECT_EQ (play (10, 44100 * 2).second, 0.5f);

    for (const auto silent : { 101, 102, 103 })
    {
        const auto [frames, loudest] = play (silent, 100);
        // Note 10 is still sounding when 101 arrives, so silence also shows that an unusable note
        // ends the one before it.
        EXPECT_EQ (loudest, 0.0f) << silent;
        EXPECT_LE (frames, 2) << silent;
    }

    // Stretching: the time ratio stays within what the stretcher was prepared for.
    rig.sampler.setStretchEnabled (true);
    // A host tempo of 1 asks for an extreme time ratio on top of the note's own speed.
    rig.sampler.setTempo (1.0);
    rig.sampler.setTranspose (12.0);
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 127), 0);
    const auto out = rig.render (4096);
    EXPECT_LE (rig.sampler.getTimeRatio(), TimeStretchSampler::maxTimeRatio);
    EXPECT_GE (rig.sampler.getTimeRatio(), 0.25);
    // The transposition doubles 1024 to 2048, and the result is still brought down to 256.
    EXPECT_NEAR (rig.sampler.getPitchScale(), 256.0, 1e-9);
    EXPECT_GT (out.getMagnitude (0, 4096), 0.0f);
}

// Renders the same 440 Hz tone through each of these routes and measures the result by ear's two
// criteria: how long it lasts and which pitch it has.
TEST (SamplerRendering, AStretchedTransposedRenderKeepsItsLengthAndGoesToItsPitch)
{
    using Stretcher = RubberBand::RubberBandStretcher;
    using Way = PreviewStretcher::OwnResampling;

    // Each way the offline renderer shifts the pitch: resampled before the
    // stretcher, after it, or by the stretcher itself.
    struct Case
    {
        int pitchOption, formantOption;
        double sampleTempo, semitones;
        Way way;
    };

    const Case cases[] {
        { Stretcher::OptionPitchHighSpeed, 0, 95.0, 3.0, Way::beforeStretching },
        { Stretcher::OptionPitchHighQuality, 0, 95.0, 3.0, Way::afterStretching },
        { Stretcher::OptionPitchHighQuality, 0, 95.0, -2.0, Way::beforeStretching },
        { Stretcher::OptionPitchHighSpeed, 0, 180.0, -3.0, Way::afterStretching },
        { Stretcher::OptionPitchHighConsistency, 0, 95.0, 4.0, Way::afterStretching },
        { Stretcher::OptionPitchHighQuality, 0, 95.0, 19.0, Way::afterStretching },
        { Stretcher::OptionPitchHighSpeed, 0, 95.0, -12.0, Way::afterStretching },
        { Stretcher::OptionPitchHighSpeed, 0, 95.0, 5.0, Way::beforeStretching },
        { Stretcher::OptionPitchHighSpeed, 0, 150.0, -4.0, Way::afterStretching },
        { Stretcher::OptionPitchHighSpeed, Stretcher::OptionFormantPreserved, 95.0, 3.0, Way::none },
        { Stretcher::OptionPitchHighQuality, Stretcher::OptionFormantPreserved, 95.0, -3.0, Way::none },
    };

    TempFolder folder;
    const auto file = writeWav (folder / "a440.wav", rate, 2, second, sine (440.0, rate));
    const auto item = makeItem (file);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pitchOption) + " " + juce::String (c.sampleTempo) + " " + juce::String (c.semitones));
        // Against a host tempo of 120: a sample at 95 shrinks to 0.79 of its length, one at 180
        // grows to 1.5.
        const auto time = c.sampleTempo / 120.0;
        const auto pitch = std::pow (2.0, c.semitones / 12.0);
        // The default's quality bit is removed first. High speed is the value 0 in Rubber Band, so
        // merely adding it would leave high quality in force.
        const auto options = (PreviewStretcher::defaultOptions & ~Stretcher::OptionPitchHighQuality) | c.pitchOption
                             | c.formantOption;
        // The route is asked of the same function for these options and this pitch, so a case that
        // changes its route fails here even if the sound is still right.
        EXPECT_EQ (PreviewStretcher::ownResamplingFor (options, pitch), c.way);

        juce::SharedResourcePointer<MainLog> log;
        TimeStretchSampler sampler (*log);
        sampler.setRendererMode (true);
        sampler.setSnapSetting (1);
        // No loop, filters, gain or fades, so the tone keeps its level up to a sharp end that can
        // be measured.
        sampler.setLoopPreview (false);
        sampler.setFiltersEnabled (false);
        sampler.setGainEnabled (false);
        sampler.setFadesEnabled (false);
        sampler.prepare (PreviewStretcher::bufferFrames, rate);
        StretchOptions stretchOptions;
        stretchOptions.pitch = c.pitchOption;
        stretchOptions.formant = c.formantOption;
        sampler.applyStretchOptions (stretchOptions);
        sampler.setStretchEnabled (true);
        sampler.setTempo (120.0);
        sampler.setTranspose (c.semitones);
        // The item is shared by the cases, so its tempo is set before it is handed to each new
        // sampler.
        item->setTempo (c.sampleTempo);
        sampler.setSampleFile (*item);
        // Waits for the file, so the note starts in the first block and the measured length isn't
        // moved by loading.
        ASSERT_TRUE (sampler.waitUntilLoaded (10000));
        sampler.trigger();

        juce::AudioBuffer<float> out (2, 2 * second), block (2, PreviewStretcher::bufferFrames);
        juce::MidiBuffer midi;

        for (int done = 0; done < out.getNumSamples(); done += block.getNumSamples())
        {
            // The last block may be shorter than the others; only its n frames are rendered and
            // copied.
            const auto n = std::min (block.getNumSamples(), out.getNumSamples() - done);
            sampler.render (block, midi, n);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, block, ch, 0, n);
        }

        EXPECT_NEAR (sampler.getPitchScale(), pitch, 1e-9);

        // The tone lasts the stretched length, both channels alike.
        int last = 0;

        // Measured on the second channel and the pitch below on the first, so a channel that is
        // missing fails one of the two.
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (1, i)) > 0.25f)
                last = i;

        EXPECT_NEAR ((double) last, time * second, 0.02 * second);

        // At the shifted pitch: rising zero crossings over its middle.
        const auto* x = out.getReadPointer (0);
        // The outer fifths are left out, where the start and end of the note would disturb the
        // crossings.
        const auto from = (int) (0.2 * time * second), to = (int) (0.8 * time * second);
        double first = -1.0, end = -1.0;
        int cycles = 0;

        for (int i = from + 1; i < to; ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                // Places the crossing between two samples along a straight line: from -0.1 to 0.3
                // it lies 0.1 / 0.4 = 0.25 after the earlier one. Whole frames would be too coarse
                // for a difference of cents.
                end = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);

                // The first crossing opens the span and isn't a cycle itself: five crossings
                // enclose four cycles, so the frequency is cycles * rate over the distance between
                // the outer two.
                if (first < 0.0)
                    first = end;
                else
                    ++cycles;
            }

        // Within ten cents: the library's phase vocoder is that close on its own.
        EXPECT_NEAR ((double) cycles * rate / (end - first), 440.0 * pitch, 440.0 * pitch * 0.006);
    }
}

// A long file isn't held whole for playing. Its full audio is read once a snap setting needs it.
TEST (SamplerAudio, TheWholeSampleIsLentForSnapping)
{
    TempFolder folder;
    const auto file = writeWav (folder / "long.wav", 44100.0, 1, 10 * 44100, constant (0.5f));
    juce::SharedResourcePointer<MainLog> log;
    TimeStretchSampler sampler (*log);
    sampler.prepare (512, 44100.0);
    sampler.setSampleFile (*makeItem (file));
    ASSERT_TRUE (sampler.waitUntilLoaded (5000));
    EXPECT_EQ (sampler.getLengthInSamples(), 10 * 44100);
    // Loaded and playable, yet there is no whole copy to lend before snapping is turned on.
    EXPECT_EQ (sampler.getLoadedAudio(), nullptr);

    sampler.setSnapSetting (1);
    // The reading goes on in the background, so the audio appears some time after the setting is
    // made.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return sampler.getLoadedAudio() != nullptr; }));
    const auto audio = sampler.getLoadedAudio();
    // The last of the 441000 frames, so a copy that was cut short would fail.
    EXPECT_FLOAT_EQ (audio->getSample (0, 10 * 44100 - 1), 0.5f);
}

} // namespace vexa
