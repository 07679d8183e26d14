#include "controller/AppActions.h"
#include "engine/TonalithPluginProcessor.h"
#include "support/TestHelpers.h"
#include "ui/shell/VexaWaveEditor.h"

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vexa
{

TEST (PluginEntry, TheHostsEntryBuildsTheProcessorWithItsControllerAndItsRealEditor)
{
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    auto* processor = dynamic_cast<TonalithPluginProcessor*> (created.get());
    ASSERT_NE (processor, nullptr);
    EXPECT_NE (dynamic_cast<AppActions*> (processor->getController()), nullptr);
    EXPECT_TRUE (test::runMessageLoopUntil ([processor] { return ! processor->getController()->isStartingUp(); }));

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<VexaWaveEditor*> (editor.get()), nullptr);

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    ASSERT_TRUE (test::flushMessages());
    EXPECT_TRUE (editor->isOnDesktop());
    EXPECT_GT (editor->getWidth(), 0);

    processor->editorBeingDeleted (editor.get());
    editor.reset();
}

} // namespace vexa
