/*
 * Builds the plug-in through createPluginFilter, the function a host calls, and follows its editor
 * from creation to closing. One processor serves the whole test: its controller must be an
 * AppActions that finishes starting up, and through that controller the test then finds the editor
 * and the services lent with it. The editor is shown on the desktop before it is closed.
 */
#include "controller/AppActions.h"
#include "engine/TonalithPluginProcessor.h"
#include "support/DesktopWindow.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vexa
{

TEST (PluginEntry, TheHostsEntryBuildsTheProcessorWithItsControllerAndItsRealEditor)
{
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    auto* processor = dynamic_cast<TonalithPluginProcessor*> (created.get());
    ASSERT_NE (processor, nullptr);
    auto* controller = dynamic_cast<AppActions*> (processor->getController());
    ASSERT_NE (controller, nullptr);
    EXPECT_TRUE (test::runMessageLoopUntil ([processor] { return ! processor->getController()->isStartingUp(); }));

    // The real editor lends its controller its services, itself as their parent.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (controller->getEditor(), nullptr);
    EXPECT_EQ (controller->getEditor()->editor, editor.get());
    EXPECT_NE (controller->getModals(), nullptr);
    EXPECT_NE (controller->getQuestionBox(), nullptr);
    EXPECT_NE (controller->getNotifications(), nullptr);
    EXPECT_NE (controller->getEditor()->startupScreen, nullptr);

    test::putOnDesktop (*editor, juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    ASSERT_TRUE (test::flushMessages());
    EXPECT_TRUE (editor->isOnDesktop());
    EXPECT_GT (editor->getWidth(), 0);

    // The processor is told while the editor still exists; after the reset, editor.get() would
    // only give it a null pointer.
    processor->editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (controller->getEditor(), nullptr) << "taken back as it closes";
}

} // namespace vexa
