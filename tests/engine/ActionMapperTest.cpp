/*
 * Checks that moving the two random-selection host parameters leads to one controller call, made
 * on the message thread. The fixture builds a real plug-in processor around a controller that only
 * counts calls. A test sets a parameter, pumps the message loop and then reads the counters. The
 * last test feeds a mapper directly, so no host conversion stands between the value and the
 * decision.
 */
#include "engine/ActionMapper.h"
#include "engine/HostParameters.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/SampleFile.h"
#include "state/SampleListModel.h"
#include "state/VexaModel.h"
#include "support/ChangeCounter.h"
#include "support/ModelServicesForTests.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{

namespace
{
    // Records the selections the host parameters ask for, and on which thread.
    class RecordingController : public ProcessorController
    {
    public:
        VexaModel& getModel() override { return model; }
        void setProcessor (TonalithPluginProcessor*) override {}
        void setSampler (TimeStretchSampler*) override {}
        const SampleFile& getCurrentSampleRecord() override { return restored; }
        void setStartingUp (bool) override {}
        bool isStartingUp() const override { return false; }
        bool startup() override { return true; }
        bool takeFirstLoad() override { return false; }
        bool isAutoPlayOn() const override { return false; }
        void saveState (juce::MemoryBlock&, const juce::ValueTree&) override {}
        juce::ValueTree loadState (const void*, int) override { return {}; }
        void shutdown() override {}
        juce::var getSearchMetrics() override { return {}; }
        void logUsageEvent (int, const juce::var&) override {}

        void selectRandomSample() override { record (randoms); }
        void selectPreviousRandomSample() override { record (backs); }

        // The thread verdict is stored before the counter rises, so a test that has seen the new
        // count can rely on offMessageThread being up to date.
        void record (std::atomic<int>& counter)
        {
            offMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
            ++counter;
        }

        SampleFile restored;
        test::ModelServicesForTests services;
        test::ListServices listServices;
        SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
        // Takes the list's address and therefore follows it; destruction runs in reverse, so the
        // model goes before the list it points to.
        VexaModel model { services.get(), &list, nullptr };
        // Atomic because a faulty mapper could call in from the audio thread while the test thread
        // reads.
        std::atomic<int> randoms { 0 }, backs { 0 }, offMessageThread { 0 };
    };

    struct MapperFixture : public ::testing::Test
    {
        // Must stay declared above the processor: the factory writes it while the processor is
        // being built, and a later nullptr initialiser would wipe that value.
        RecordingController* controller = nullptr;
        // Ownership goes to the processor with the returned pointer; the fixture keeps a plain
        // pointer for reading the counters.
        TonalithPluginProcessor processor { [this] (TonalithPluginProcessor&)
                                            {
                                                auto c = std::make_unique<RecordingController>();
                                                controller = c.get();
                                                return c;
                                            } };

        void set (const juce::String& id, float value)
        {
            // Takes the normalised value, so 1.0f is the top of the parameter's range.
            processor.getParameterState().getParameter (id)->setValueNotifyingHost (value);
        }
    };
}

TEST_F (MapperFixture, RandomAtOnePostsOneSelectionToTheMessageThread)
{
    set (HostParameters::random, 1.0f);
    EXPECT_EQ (controller->randoms.load(), 0) << "runs later, on the message thread";
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return controller->randoms.load() == 1; }));

    // Drains whatever is still queued, so a second selection posted by the same change would be
    // counted.
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (controller->randoms.load(), 1);

    set (HostParameters::random, 0.0f);
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (controller->randoms.load(), 1) << "switching off does nothing";

    // Having gone back to 0, the parameter rises again and counts as a new request.
    set (HostParameters::random, 1.0f);
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return controller->randoms.load() == 2; }));
    EXPECT_EQ (controller->backs.load(), 0);
}

TEST_F (MapperFixture, RandomBackFromTheAudioThreadRunsOnceOnTheMessageThread)
{
    std::thread audio ([this] { set (HostParameters::randomBack, 1.0f); });
    // Joined before the loop is pumped, so the change was made entirely off the message thread.
    audio.join();

    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return controller->backs.load() == 1; }));
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (controller->backs.load(), 1);
    EXPECT_EQ (controller->randoms.load(), 0);
    EXPECT_EQ (controller->offMessageThread.load(), 0);
}

TEST_F (MapperFixture, OtherParametersAndOtherValuesSelectNothing)
{
    ActionMapper mapper;
    mapper.setController (controller);
    // Each call misses one half of the condition: the right parameter with a middle value, then
    // full value on another parameter.
    mapper.parameterChanged (HostParameters::random, 0.5f);
    mapper.parameterChanged (HostParameters::gain, 1.0f);
    // False means that neither call left anything waiting.
    EXPECT_FALSE (mapper.dispatchPending());
    EXPECT_EQ (controller->randoms.load() + controller->backs.load(), 0);
}

} // namespace vexa
