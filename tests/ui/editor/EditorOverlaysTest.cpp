#include "ui/support/EditorFixture.h"

#include "controller/LongRunningAction.h"
#include "ui/kit/Modals.h"

namespace vexa
{

using EditorOverlays = test::EditorFixture;

TEST_F (EditorOverlays, AWorkerWritingTitleAndProgressWhileTheEditorClosesNeverReachesTheGoneBox)
{
    librarySize = 0;
    auto& shell = openEditor();
    auto* modals = dynamic_cast<Modals*> (shell.getServices().modals);
    ASSERT_NE (modals, nullptr);

    std::atomic<int> writes { 0 };
    std::atomic<bool> editorGone { false };
    bool shownWhileOpen = false;
    juce::MessageManager::callAsync ([&]
                                     {
        shownWhileOpen = modals->isVisible();
        // The host closes the window while the worker keeps writing.
        closeEditor();
        editorGone = true; });

    const auto end = actions().runLongRunningAction ("Working", true, true, [&] (LongRunningAction& job)
                                                     {
        // Writes before, during and after the close, each a new title and value.
        for (int i = 0; (! editorGone || i < 2000) && ! job.threadShouldExit(); ++i)
        {
            job.setProgress ((i % 100) / 100.0);
            job.setStatusMessageNow (juce::String::repeatedString ("Title ", 1 + i % 50) + juce::String (i));
            ++writes;
        } });

    // The close ends the job too: the worker writes up to the moment it is told to stop.
    EXPECT_EQ (end, AppActions::JobEnd::cancelled);
    EXPECT_TRUE (shownWhileOpen) << "the box showed the job while the editor stood";
    EXPECT_GT (writes.load(), 0);
    EXPECT_EQ (editor, nullptr);
}

} // namespace vexa
