/*
 * Tests saving and destroying a plugin instance right after the libraries page has added one root
 * folder node per library to its state. The fixture fills the process-wide library with 300
 * sources; a page is then built and destroyed without a turn of the message loop, so work it
 * posted is still queued. One test saves from the message thread or a host thread and reads the
 * nodes back from the chunk, the other destroys the instance with that work pending. The library
 * outlives each instance, so it is cleared before and after every test.
 */
#include "controller/AppActions.h"
#include "controller/RecordingFakes.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/LibraryState.h"
#include "state/LibraryTreeState.h"
#include "state/VexaModel.h"
#include "support/TestHelpers.h"
#include "ui/sidepanel/LocationsView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

namespace vexa
{

using namespace test;

namespace
{
    constexpr int libraryCount = 300;
    // Library i has source id i + 1 and root folder id 1001 + i, so the 300 ids run from 1001 to
    // 1300 and the expected set can be computed.
    constexpr int firstRootFolderId = 1001;

    // The libraries page opened for the first time in a fresh instance: each
    // of its rows adds its library's root folder node to the instance's state.
    struct LibrariesPageFirstOpening : ::testing::Test
    {
        juce::SharedResourcePointer<LibraryState> library;

        void SetUp() override
        {
            library->clear();
            const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory);

            for (int i = 0; i < libraryCount; ++i)
                library->addSource (i + 1, root.getChildFile ("Library " + juce::String (i)), firstRootFolderId + i,
                                    "Library " + juce::String (i), FileSourceInfo { 100, SourceStatus::UpToDate, 100, 100, i, 0 },
                                    false);
        }

        void TearDown() override
        {
            library->clear();
            // Delivers what clearing the library may have posted, so that it does not run into the
            // next test.
            flushMessages();
        }

        static std::unique_ptr<TonalithPluginProcessor> makeInstance()
        {
            auto instance = makeProcessor();
            // The fresh state comes first and its messages are drained, so that what is queued
            // afterwards stems from the page.
            controllerOf (*instance).getModel().createFreshState();
            flushMessages();
            return instance;
        }

        // Opened and closed again within one loop turn.
        static void openThePage (TonalithPluginProcessor& instance)
        {
            LocationsView page;
            page.setSize (303, 600);
            ActionComponent::setActionsAndInit (page, &controllerOf (instance));
            ASSERT_EQ (page.getList()->getRows().size(), (size_t) libraryCount);
        }

        static std::set<int> rootFoldersOf (const juce::ValueTree& libraryTree)
        {
            std::set<int> ids;
            // A node without the id property reads as 0, which is outside the expected range and
            // so fails the comparison. A set ignores order and repeats.
            for (const auto& node : libraryTree)
                ids.insert ((int) node.getProperty (FolderState::Ids::folderId));
            return ids;
        }

        static std::set<int> everyRootFolder()
        {
            std::set<int> ids;
            for (int i = 0; i < libraryCount; ++i)
                ids.insert (firstRootFolderId + i);
            return ids;
        }
    };
} // namespace

TEST_F (LibrariesPageFirstOpening, AHostAskingRightAfterTheRowsWereBuiltGetsEveryLibrarysFolderNode)
{
    struct Case
    {
        // The name only labels failures. loopTurnsFirst decides whether queued messages are
        // delivered before the host asks, onHostThread which thread asks.
        const char* name;
        bool loopTurnsFirst;
        bool onHostThread;
    };

    for (const auto& c : { Case { "the message thread, at once", false, false },
                           Case { "the message thread, after a loop turn", true, false },
                           Case { "a host thread, after a loop turn", true, true } })
    {
        SCOPED_TRACE (c.name);
        auto instance = makeInstance();
        openThePage (*instance);
        // The live tree must be complete before saving is tested; a gap found in the chunk then
        // comes from the saving.
        ASSERT_EQ (rootFoldersOf (controllerOf (*instance).getModel().getLibraryTreeState()->getState()), everyRootFolder());

        if (c.loopTurnsFirst)
        {
            ASSERT_TRUE (flushMessages());
        }

        juce::MemoryBlock chunk;
        // The join blocks the message thread for the whole call, so saving must finish without
        // waiting for that thread.
        if (c.onHostThread)
            std::thread ([&] { instance->getStateInformation (chunk); }).join();
        else
            instance->getStateInformation (chunk);

        const auto saved = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
        EXPECT_EQ (rootFoldersOf (saved.getChildWithName (LibraryTreeState::Ids::LIBRARY_TREE)), everyRootFolder());
    }
}

// Hosts that keep a message thread of the framework's beside their own
// destroy an instance on their thread while that message thread runs on.
TEST_F (LibrariesPageFirstOpening, TheInstanceGoesWithItsStateWriteStillPending)
{
    for (const bool onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "on a host thread" : "on the message thread");
        auto instance = makeInstance();
        // No flush follows, on purpose: the write must still be pending when the instance goes.
        openThePage (*instance);

        if (onHostThread)
        {
            // The thread owns what it destroys, so a hang leaves nothing dangling here.
            auto gone = std::make_shared<std::atomic<bool>> (false);
            // Held by shared pointer, since on a timeout the detached thread outlives this scope
            // and may still set the flag.
            std::thread host ([owned = std::move (instance), gone]() mutable
            {
                owned.reset();
                *gone = true;
            });

            // The loop keeps running while the other thread destroys the instance, so a destructor
            // that waits for the message thread can finish. Joining at once would block the loop.
            if (! runMessageLoopUntil ([gone] { return gone->load(); }, 60000))
            {
                // Must come before FAIL returns, because destroying a thread that is still
                // joinable ends the process.
                host.detach();
                FAIL() << "the instance was not destroyed within a minute";
            }

            host.join();
        }
        else
        {
            instance.reset();
        }

        // The posted write, if still queued, finds its store gone.
        EXPECT_TRUE (flushMessages());
    }
}

} // namespace vexa
