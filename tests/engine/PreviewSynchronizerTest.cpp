/*
 * Tests how preview starts are timed against a host transport. A fake play head supplies tempo,
 * position and play state; for each block the synchroniser reads it and writes trigger events into
 * a MIDI buffer, which the sampler then renders. The fixture records the frame of each trigger and
 * of the first sound, so launches can be checked to the exact frame. Launch state and tempo reach
 * the host state when updateStates() is called, apart from the block processing. At 48 kHz and 120
 * BPM a beat is 24000 frames, and the default launch quantum is four beats.
 */
#include "engine/EngineTestFiles.h"
#include "engine/PreviewSynchronizer.h"
#include "state/HostState.h"
#include "state/SamplerState.h"
#include "state/SettingsState.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{

using namespace test;

namespace
{
constexpr double rate = 48000.0;
constexpr double framesPerBeat = 24000.0; // 120 BPM at 48 kHz

// A host transport that counts how often it is asked.
struct FakePlayHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    bool playing = true;
    juce::int64 frame = 0;
    int asked = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        // The overridden method is const, so counting the call takes a cast.
        ++const_cast<FakePlayHead*> (this)->asked;
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        // Beats are frames divided by frames per beat: at 120 BPM frame 48000 is 48000 / 24000 =
        // beat 2. A tempo of 0 reports beat 0 instead of dividing by zero.
        info.setPpqPosition (bpm > 0.0 ? (double) frame / (60.0 / bpm * rate) : 0.0);
        info.setTimeInSamples (frame);
        return info;
    }
};

struct TriggerEvent
{
    // Counted on the host's timeline, not from the start of the block.
    juce::int64 frame;
    int op;
};

// A sampler, its synchroniser and the two states it writes, driven block by
// block like the processor drives them.
class SynchronizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings object is shared by whoever holds a pointer to it, so looping is switched
        // off before and after each test to keep one test's choice out of the next.
        settings->loopPreview = false;
        host.launchQuantise = 4.0f;
        sync.setHostState (&host);
        sync.setSamplerState (&samplerState);
        sync.setSampleRate (rate);
    }

    void TearDown() override { settings->loopPreview = false; }

    // A constant 0.5 sample of the given length and tempo, loaded without starting.
    void loadSample (double seconds, double tempo = 120.0)
    {
        // The length is part of the file name, so samples of different lengths do not overwrite
        // each other. The constant level makes the very first rendered frame non-zero, which is
        // what the search for the first sound relies on.
        auto file = writeWav (folder / ("s" + juce::String (seconds) + ".wav"), rate, 1,
                              (juce::int64) (seconds * rate), constant (0.5f));
        auto item = makeItem (file, tempo);
        item->setLength ((int) (seconds * 1000.0));
        ASSERT_TRUE (rig.load (*item));
        // The synchroniser is told after the load has succeeded, and the launch is reset so that
        // the test decides when the preview starts.
        sync.sampleChanged();
        sync.resetLaunch();
    }

    // Renders frames in blocks; records trigger events and the first sounding frame.
    void play (juce::int64 frames, int block, const std::function<void (juce::int64)>& beforeBlock = {})
    {
        // Events and the first sound accumulate over several calls, and the head moves on from
        // where it was; a test that wants a fresh measurement clears them itself.
        juce::AudioBuffer<float> buffer (2, block);

        for (juce::int64 done = 0; done < frames; done += block)
        {
            // Runs ahead of processBlock() with the block's first frame, so a start requested here
            // can already take effect in this block.
            if (beforeBlock)
                beforeBlock (head.frame);

            // The last block may be short: 240000 frames in blocks of 37 end with one of 18.
            const auto n = (int) std::min ((juce::int64) block, frames - done);
            juce::MidiBuffer midi;
            sync.processBlock (n, midi, &head);

            for (const auto event : midi)
            {
                const auto message = event.getMessage();
                // A trigger is a meta event of five raw bytes: the FF status, a type, a length of
                // two and two data bytes, the last of which is the op.
                if (message.isMetaEvent() && message.getRawDataSize() == 5)
                    events.push_back ({ head.frame + event.samplePosition, message.getRawData()[4] });
            }

            // Has to follow processBlock(), as the sampler acts on the triggers just written into
            // the buffer.
            rig.sampler.render (buffer, midi, n);

            for (int i = 0; i < n && firstSound < 0; ++i)
                if (buffer.getSample (0, i) != 0.0f)
                    firstSound = head.frame + i;

            head.frame += n;
        }
    }

    // Rounds, because a product such as 2.7 * 24000 may fall just below the whole frame and would
    // otherwise be cut down by one. Holds for 120 BPM only.
    juce::int64 frameOfBeat (double beat) const { return (juce::int64) std::llround (beat * framesPerBeat); }

    // Order matters from here on: the states wrap the nodes, and the synchroniser refers to the
    // sampler and the settings, so those are declared first and destroyed last.
    TempFolder folder;
    SamplerRig rig { rate, 512 };
    juce::SharedResourcePointer<SettingsState> settings;
    juce::ValueTree hostNode { HostState::Ids::HOST };
    juce::ValueTree samplerNode { "SAMPLER" };
    HostState host { hostNode, nullptr };
    SamplerState samplerState { samplerNode, nullptr };
    PreviewSynchronizer sync { rig.sampler, *settings };
    FakePlayHead head;
    std::vector<TriggerEvent> events;
    juce::int64 firstSound = -1;
};
} // namespace

TEST_F (SynchronizerTest, AQuantisedLaunchLandsOnTheFrameOfBeatEight)
{
    // 512 puts beat 8 exactly on a block's end; the others put it inside a block.
    for (const int block : { 512, 441, 1000, 37 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        loadSample (20.0);
        head.frame = 0;
        events.clear();
        firstSound = -1;
        bool asked = false;
        std::vector<double> progress;

        play (frameOfBeat (10.0), block, [&] (juce::int64 frame)
        {
            // Asked for at about beat 6.5, the start has to wait for the next multiple of four,
            // beat 8, which is frame 192000.
            if (! asked && frame >= frameOfBeat (6.5))
            {
                asked = true;
                sync.startPreview();
                EXPECT_TRUE (sync.isLaunchPending());
            }

            // Reads the progress before each block while the launch waits, as the user interface
            // would see it after an update.
            if (asked && sync.isLaunchPending())
            {
                sync.updateStates();
                progress.push_back (host.launchProgress);
            }
        });

        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].op, TimeStretchSampler::triggerStartOnBoundary);
        EXPECT_EQ (events[0].frame, frameOfBeat (8.0));
        EXPECT_EQ (firstSound, frameOfBeat (8.0));
        EXPECT_TRUE (sync.isLaunched());
        EXPECT_FALSE (sync.isLaunchPending());

        // While pending, the progress climbs through the quantum towards 1.
        ASSERT_GT (progress.size(), 2u);
        for (size_t i = 1; i < progress.size(); ++i)
            EXPECT_GT (progress[i], progress[i - 1]);
        // Beat 6.5 lies 2.5 beats into the quantum from 4 to 8, a progress of about 0.625.
        EXPECT_GE (progress.front(), 0.5);
        EXPECT_LT (progress.back(), 1.0);

        sync.stopPreview();
        rig.sampler.stopVoice();
        // Lets the stopped voice fade out before the next block size. Whatever these blocks record
        // is cleared at the top of the loop.
        play (block * 4, block);
    }
}

TEST_F (SynchronizerTest, TheSampleLengthAsQuantumStartsOnTheNextMultipleOfIt)
{
    // A quantum of -1 stands for the sample's own length, here two beats, so a start asked for at
    // beat 2.7 lands on beat 4. With the fixture's four beats it would land there too.
    host.launchQuantise = -1.0f;
    loadSample (1.0); // two beats at 120 BPM

    play (frameOfBeat (6.0), 512, [&] (juce::int64 frame)
    {
        // Blocks begin at multiples of 512, so a half-open window 512 frames wide contains exactly
        // one block start and startPreview() is called once.
        if (frame >= frameOfBeat (2.7) && frame < frameOfBeat (2.7) + 512)
            sync.startPreview();
    });

    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events[0].frame, frameOfBeat (4.0));
}

TEST_F (SynchronizerTest, AStoppedHostStartsAtOnceAndDropsAPendingStart)
{
    loadSample (4.0);
    head.playing = false;
    // The synchroniser learns about the transport through processBlock(), so a few blocks must run
    // before it can know that the host is stopped.
    play (2048, 512);

    EXPECT_TRUE (sync.startsImmediately());
    sync.startPreview();
    EXPECT_FALSE (sync.isLaunchPending());
    const auto startFrame = head.frame;
    play (1024, 512);
    EXPECT_EQ (firstSound, startFrame);

    // Pending while playing, dropped when the host stops before the boundary.
    sync.stopPreview();
    // A second of rendering lets the first preview die away, so that the first sound can be
    // measured anew.
    play (48000, 512);
    firstSound = -1;
    head.playing = true;
    head.frame = frameOfBeat (1.0);
    // Two blocks with the host playing come first; without them the synchroniser would still see a
    // stopped host and start at once instead of waiting.
    play (1024, 512);
    sync.startPreview();
    EXPECT_TRUE (sync.isLaunchPending());
    head.playing = false;
    play (512, 512);
    EXPECT_FALSE (sync.isLaunchPending());
    sync.updateStates();
    EXPECT_FALSE (host.launchPending);
    events.clear();
    // Eight more beats cross the boundaries at beats 4 and 8, so a start that had survived would
    // show up as an event or a sound.
    play (frameOfBeat (8.0), 512);
    EXPECT_TRUE (events.empty());
    EXPECT_EQ (firstSound, -1);
}

TEST_F (SynchronizerTest, RetriggerRestartsAtEveryBoundaryWhileTheHostPlays)
{
    host.retriggerEveryLaunchQuantum = true;
    loadSample (20.0);
    sync.updateStates();

    play (frameOfBeat (13.0), 441);

    std::vector<juce::int64> frames;
    for (const auto& e : events)
        frames.push_back (e.frame);

    // No call to startPreview() is needed here. The run begins on beat 0 and no trigger is
    // expected there.
    EXPECT_EQ (frames, (std::vector<juce::int64> { frameOfBeat (4.0), frameOfBeat (8.0), frameOfBeat (12.0) }));
}

TEST_F (SynchronizerTest, ALaunchedLoopKeepsItsOffsetAndANonLoopingOneIsNotRestarted)
{
    struct Case
    {
        bool loop;
        double offset;
    };

    // A 3-beat sample launched on beat 8: its loop began at 8 mod 3 = 2.
    for (const auto c : { Case { true, 2.0 }, Case { false, 2.0 } })
    {
        SCOPED_TRACE (c.loop ? "looping" : "not looping");
        settings->loopPreview = c.loop;
        rig.sampler.setLoopPreview (c.loop);
        loadSample (1.5);
        head.frame = frameOfBeat (6.0);
        // One block at beat 6 gives the synchroniser its position before the start is requested.
        // Its events are then discarded, so that the single launch on beat 8 is what gets counted.
        play (512, 512);
        events.clear();
        sync.updateStates();
        sync.startPreview();

        std::vector<double> progressAfterLaunch;
        play (frameOfBeat (5.0), 441, [&] (juce::int64 frame)
        {
            // The sample sounds from beat 8 to beat 11, so this window lies well inside its first
            // pass.
            if (frame > frameOfBeat (8.5) && frame < frameOfBeat (10.5))
            {
                sync.updateStates();
                progressAfterLaunch.push_back (host.launchProgress);
            }
        });

        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].frame, frameOfBeat (8.0));
        EXPECT_DOUBLE_EQ (sync.getLaunchOffset(), c.offset);
        sync.updateStates();
        EXPECT_DOUBLE_EQ (host.launchOffset, c.offset);

        ASSERT_FALSE (progressAfterLaunch.empty());
        if (! c.loop)
        {
            // Without looping, the progress must stay at exactly 0 once the launch has happened.
            for (auto p : progressAfterLaunch)
                EXPECT_EQ (p, 0.0);
        }

        sync.stopPreview();
        rig.sampler.stopVoice();
        play (4096, 512);
    }
}

TEST_F (SynchronizerTest, ThePlayHeadIsNotAskedWhileNothingIsLoaded)
{
    play (4096, 512);
    EXPECT_EQ (head.asked, 0);

    loadSample (1.0);
    play (4096, 512);
    // 4096 frames in blocks of 512 make eight blocks, with one question each.
    EXPECT_EQ (head.asked, 8);

    rig.sampler.clearItems();
    sync.sampleChanged();
    head.asked = 0;
    play (4096, 512);
    EXPECT_EQ (head.asked, 0);
}

TEST_F (SynchronizerTest, HostTempoReachesTheHostStateOnlyFromTheMessageThread)
{
    loadSample (1.0);
    int changes = 0;
    struct Counter : juce::ChangeListener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
    } counter { changes };
    host.addChangeListener (&counter);
    // Change messages are delivered through the message loop, so those still queued from the setup
    // are let out first and then discounted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    changes = 0;

    // The audio side runs on a thread of its own and never touches the state.
    head.bpm = 90.0;
    std::thread audio ([this] { play (4096, 512); });
    // Joining before the state is read keeps the two threads from touching the fixture at the same
    // time.
    audio.join();
    EXPECT_EQ (host.tempo.get(), 120.0);

    sync.updateStates();
    EXPECT_EQ (host.tempo.get(), 90.0);
    // The listener is called from the message loop and not from updateStates() itself, so the loop
    // has to run.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return changes > 0; }));

    // A tempo of 0 reaches the sampler but not the state.
    head.bpm = 0.0;
    play (512, 512);
    sync.updateStates();
    EXPECT_EQ (host.tempo.get(), 90.0);

    // The listener lives on this function's stack while the host state belongs to the fixture and
    // outlives it, so it must be removed here.
    host.removeChangeListener (&counter);
}

} // namespace vexa
