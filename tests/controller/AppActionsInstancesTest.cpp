/*
 * Checks the registry that the process's controllers share: a controller is counted from its
 * construction to its destruction, and a callable can be sent to each of them or to the one whose
 * editor is open. Callables are delivered on the message thread, whichever thread sends them, so
 * the tests run the message loop before they look at the result.
 */
#include "controller/AppActions.h"
#include "controller/AppActionsInstances.h"
#include "support/ChangeCounter.h"
#include "support/RecordingEditorServices.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{

namespace
{
    // Takes the registry method as a member pointer, so both ways of calling go through the same
    // steps. The callable writes to a local vector by reference, so messages have to be flushed
    // before the function returns.
    std::vector<AppActions*> collect (void (AppActionsInstances::*call) (AppActionsInstances::Callable))
    {
        juce::SharedResourcePointer<AppActionsInstances> registry;
        std::vector<AppActions*> seen;
        ((*registry).*call) ([&seen] (AppActions* a) { seen.push_back (a); });
        test::flushMessages();
        return seen;
    }
}

TEST (AppActionsInstances, AnEmptyRegistryCallsNothing)
{
    EXPECT_TRUE (collect (&AppActionsInstances::callOnAll).empty());
    EXPECT_TRUE (collect (&AppActionsInstances::callOnEditorInstance).empty());
}

TEST (AppActionsInstances, TwoInstancesRegisterAndTheEditorInstanceIsTheOneWhoseEditorIsOpen)
{
    auto one = std::make_unique<AppActions> (nullptr);
    auto two = std::make_unique<AppActions> (nullptr);
    juce::SharedResourcePointer<AppActionsInstances> registry;
    EXPECT_EQ (registry->size(), 2);

    // The registry's order follows the controllers' addresses, not the order of construction, and
    // the second one may well get the lower address. Sorting the pointers makes the expected order
    // hold either way.
    auto* low = std::min (one.get(), two.get());
    auto* high = std::max (one.get(), two.get());

    EXPECT_EQ (collect (&AppActionsInstances::callOnAll), (std::vector<AppActions*> { low, high }));

    // No editor ever opened: the first in set order.
    EXPECT_EQ (collect (&AppActionsInstances::callOnEditorInstance), std::vector<AppActions*> { low });

    // The other one opened its editor: it is the pick while the editor is open.
    test::RecordingEditorServices highEditor, lowEditor;
    // Opens the editor of the one that is not the default pick, so the result shows that the open
    // editor decides.
    high->attachEditor (highEditor.get());
    EXPECT_EQ (collect (&AppActionsInstances::callOnEditorInstance), std::vector<AppActions*> { high });

    // Closed again: no editor is open, so the first in set order.
    high->detachEditor (highEditor.get());
    EXPECT_EQ (collect (&AppActionsInstances::callOnEditorInstance), std::vector<AppActions*> { low });

    // Both open: the first in set order.
    high->attachEditor (highEditor.get());
    low->attachEditor (lowEditor.get());
    EXPECT_EQ (collect (&AppActionsInstances::callOnEditorInstance), std::vector<AppActions*> { low });
    low->detachEditor (lowEditor.get());
    high->detachEditor (highEditor.get());

    two.reset();
    EXPECT_EQ (registry->size(), 1);
    one.reset();
    EXPECT_EQ (registry->size(), 0);
}

TEST (AppActionsInstances, CallsFromOtherThreadsRunOnTheMessageThread)
{
    AppActions actions (nullptr);
    juce::SharedResourcePointer<AppActionsInstances> registry;
    std::atomic<int> onMessageThread { 0 }, elsewhere { 0 };

    std::thread worker ([&]
    {
        registry->callOnAll ([&] (AppActions*)
        {
            (juce::MessageManager::getInstance()->isThisTheMessageThread() ? onMessageThread : elsewhere)++;
        });
    });
    // The message thread is blocked in this join, so callOnAll has to return without waiting for
    // its callable to run; a call that waited would hang here. The callable gets its turn in the
    // message loop below.
    worker.join();

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return onMessageThread.load() == 1; }));
    EXPECT_EQ (elsewhere.load(), 0);
}

} // namespace vexa
