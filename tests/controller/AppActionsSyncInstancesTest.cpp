#include "controller/AppActions.h"
#include "controller/RecordingFakes.h"
#include "controller/SharedServices.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (AppActionsSyncInstances, AStartUpRefreshThatFindsChangesAsksInTheOpenEditor)
{
    auto processor = test::makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* fake = dynamic_cast<test::FakeEditor*> (editor.get());
    ASSERT_NE (fake, nullptr);

    juce::SharedResourcePointer<SharedServices> services;
    services->syncContents.setStartupChangeSearch ([] (StartupRefreshThread&) { return true; });
    services->syncContents.startAutoSync();

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! fake->toasts.empty(); }));
    EXPECT_EQ (fake->toasts.front().text, "The contents of one or more libraries has changed, would you like to refresh?");
    EXPECT_EQ (fake->toasts.front().firstButtonText, "Yes");

    editor.reset();
}

} // namespace vexa
