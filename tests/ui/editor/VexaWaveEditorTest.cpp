/*
 * Opens the whole editor window through the shared fixture and checks it from start-up to closing:
 * its areas and colours, size limits, folder drops, key map and scan progress. openEditor (false)
 * returns while the interface is still to be built, which lets a test watch the start; plain
 * openEditor() is used where the finished interface is needed. Tests change the window through the
 * layout state and its change message, and read results from named child components, the library
 * and the data folder. Work that finishes later is awaited by running the message loop with a time
 * limit.
 */
#include "ui/support/EditorFixture.h"

#include "controller/SearchActions.h"
#include "state/DataFolder.h"
#include "support/AudioFixtures.h"
#include "controller/ScanReport.h"
#include "ui/kit/Modals.h"
#include "ui/editor/Notifications.h"
#include "ui/editor/StartUpMessage.h"

namespace vexa
{

using EditorWindow = test::EditorFixture;

TEST_F (EditorWindow, ShowsTheStartUpMessageThenTheShellWithItsAreasAndColours)
{
    // Passing false leaves the building to the message loop, so the checks below see the window
    // with nothing but its start-up message.
    auto& editor = openEditor (false);
    EXPECT_FALSE (editor.isContentBuilt());
    EXPECT_EQ (editor.getWidth(), 1080);
    EXPECT_EQ (editor.getHeight(), 648);
    auto* message = childNamed ("StartUpMessage");
    ASSERT_NE (message, nullptr);
    EXPECT_TRUE (message->isVisible());
    EXPECT_EQ (message->getBounds(), editor.getLocalBounds());

    ASSERT_TRUE (test::runMessageLoopUntil ([&editor]
                                            { return editor.isContentBuilt(); },
                                            test::generousWaitMs));
    answerQuestions();
    EXPECT_EQ (childNamed ("StartUpMessage"), nullptr) << "removed once the interface is built";
    EXPECT_EQ (editor.getWidth(), 1110);
    EXPECT_EQ (editor.getHeight(), 648);

    // The areas tile the window: the side panel ends at 358, the collapser at 362 and the right
    // panel at 362 + 748 = 1110. The playback bar lies over the right panel's lowest 48 pixels, as
    // 600 + 48 = 648. The last three views each span the whole window.
    const struct
    {
        const char* view;
        juce::Rectangle<int> bounds;
    } areas[] = {
        { "LeftPanelView", { 0, 54, 358, 540 } },
        { "Collapser", { 358, 54, 4, 540 } },
        { "RightPanelView", { 362, 54, 748, 594 } },
        { "PlaybackControls", { 362, 600, 748, 48 } },
        { "AccountIndicator", { 15, 611, 348, 25 } },
        { "SearchView", { 0, 0, 1110, 648 } },
        { "Modals", { 0, 0, 1110, 648 } },
        { "Notifications", { 0, 0, 1110, 648 } },
    };
    for (const auto& area : areas)
    {
        auto* view = childNamed (area.view);
        ASSERT_NE (view, nullptr) << area.view;
        EXPECT_EQ (view->getBounds(), area.bounds) << area.view;
    }
    EXPECT_FALSE (childNamed ("IntroScreen")->isVisible()) << "the library has sources";
    EXPECT_FALSE (childNamed ("Modals")->isVisible());

    const auto image = snapshot();
    // Each point lies well inside one area, or on a thin part of it: y = 52 is still within the 54
    // pixels above the panels, and x = 360 is within the collapser's 358 to 361.
    const struct
    {
        const char* where;
        juce::Point<int> at;
        juce::uint32 colour;
    } pixels[] = {
        { "search bar", { 600, 20 }, 0xff0f0f0f },
        { "search bar's accent line", { 600, 52 }, 0xff014bff },
        { "side panel's toolbar strip", { 20, 300 }, 0xff171717 },
        { "margin between the strip and the page", { 52, 300 }, 0xff0a0a0a },
        { "side panel's page", { 100, 300 }, 0xff171717 },
        { "collapser", { 360, 300 }, 0xff333333 },
        { "browser", { 700, 300 }, 0xff0f0f0f },
        { "playback bar's MIDI panel", { 367, 620 }, 0xff171717 },
        { "band under the side panel", { 5, 640 }, 0xff0f0f0f },
    };
    for (const auto& pixel : pixels)
        EXPECT_EQ (image.getPixelAt (pixel.at.x, pixel.at.y).getARGB(), pixel.colour) << pixel.where;

    // The size the window took on once built is also what the layout state now stores.
    EXPECT_EQ (layout().uiWidth.get(), 1110);
    EXPECT_EQ (layout().uiHeight.get(), 648);
}

// The start-up screen leaves the editor's own paint empty: only once its
// views are built does the editor fill every pixel of its bounds, and only
// then is it opaque (so neither the window nor a host's wrapper paints what
// lies beneath it first).
TEST_F (EditorWindow, IsOpaqueOnlyOnceItsOwnPaintCoversEveryPixel)
{
    auto& editor = openEditor (false);
    ASSERT_FALSE (editor.isContentBuilt());
    EXPECT_FALSE (editor.isOpaque()) << "opaque while its paint draws nothing";
    ASSERT_TRUE (test::runMessageLoopUntil ([&editor]
                                            { return editor.isContentBuilt(); },
                                            test::generousWaitMs));
    answerQuestions();
    EXPECT_TRUE (editor.isOpaque());

    // The image starts fully transparent and paint is called directly, so no child component is
    // drawn: a pixel the editor leaves out stays visible as one whose alpha is below 0xff.
    juce::Image own (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (own);
        editor.paint (g);
    }
    int uncovered = 0;
    for (int y = 0; y < own.getHeight(); ++y)
        for (int x = 0; x < own.getWidth(); ++x)
            if (own.getPixelAt (x, y).getAlpha() != 0xff)
                ++uncovered;
    EXPECT_EQ (uncovered, 0) << "pixels the opaque editor's own paint leaves unpainted";
}

TEST_F (EditorWindow, TheLibrarysFirstPageAndTheViewsAreEachATurnOfTheMessageLoopOfTheirOwn)
{
    auto& model = actions().getModel();
    auto& editor = openEditor (false);

    // One turn at a time, as a host gives them: every message waiting is
    // taken, and the host has its turn before the next.
    bool sawNothingLoaded = false, sawLoadedButNotBuilt = false;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) test::generousWaitMs;
    while (! editor.isContentBuilt() && juce::Time::getMillisecondCounter() < end)
    {
        // Sampled before the turn, while the next flag is sampled after it. The second is set only
        // if a turn ends with the page loaded and the views still missing, which cannot be seen if
        // both happen in one turn.
        sawNothingLoaded |= ! model.isDataLoaded();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        sawLoadedButNotBuilt |= model.isDataLoaded() && ! editor.isContentBuilt();
        juce::Thread::sleep (1);
    }

    ASSERT_TRUE (editor.isContentBuilt());
    test::flushMessages();
    answerQuestions();
    // Must hold before the next check means anything: with a library loaded beforehand, the second
    // flag would be set without any separate turn for the page.
    ASSERT_TRUE (sawNothingLoaded) << "the library was loaded before the editor opened";
    EXPECT_TRUE (sawLoadedButNotBuilt) << "the first page and the views were made in one turn";
    EXPECT_EQ (childNamed ("StartUpMessage"), nullptr);
    EXPECT_NE (childNamed ("RightPanelView"), nullptr);
}

TEST_F (EditorWindow, ClosingAndOpeningTheSidePanelResizesTheWindowWithinItsLimits)
{
    auto& editor = openEditor();
    editor.setSize (1200, 700);

    layout().leftPanelOpen = false;
    // The synchronous message makes the window react before the call returns, so the new size can
    // be read on the next line.
    layout().sendSynchronousChangeMessage();
    // Closing takes 265 off the width, 1200 - 265 = 935, and the minimum drops by the same amount,
    // 1080 - 265 = 815.
    EXPECT_EQ (editor.getWidth(), 935);
    EXPECT_EQ (editor.getHeight(), 700);
    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 815);
    EXPECT_EQ (limits->getMinimumHeight(), 498);
    EXPECT_EQ (limits->getMaximumWidth(), 1920);
    EXPECT_EQ (limits->getMaximumHeight(), 2100);
    // The closed panel still leaves 52 pixels at the left. The height is the window's less 54
    // above and 54 below, here 592.
    EXPECT_EQ (childNamed ("Collapser")->getBounds(), juce::Rectangle<int> (52, 54, 4, 700 - 108));
    EXPECT_EQ (layout().uiWidth.get(), 935);

    // The window 1200 wide with the panel closed: the bar sits past the closed panel.
    editor.setSize (1200, 700);
    EXPECT_EQ (childNamed ("PlaybackControls")->getBounds(), juce::Rectangle<int> (362, 652, 838, 48));

    layout().leftPanelOpen = true;
    layout().sendSynchronousChangeMessage();
    EXPECT_EQ (editor.getWidth(), 1200) << "wide enough already";
    // 935 is below the open panel's minimum of 1080, so after closing and opening again the window
    // must come back at 1080, not at the width it had.
    editor.setSize (935, 700);
    layout().leftPanelOpen = false;
    layout().sendSynchronousChangeMessage();
    layout().leftPanelOpen = true;
    layout().sendSynchronousChangeMessage();
    EXPECT_EQ (editor.getWidth(), 1080);
    EXPECT_EQ (editor.getHeight(), 700);
    EXPECT_EQ (limits->getMinimumWidth(), 1080);
    EXPECT_EQ (limits->getMinimumHeight(), 648);
}

TEST (EditorLayout, NarrowWindowsShiftTheBarAndShrinkTheAccountIndicator)
{
    // Calls the layout function alone, without a window. At this width the same 84 pixels come off
    // the bar's position (362 to 278) and the indicator's width (348 to 264), while the right
    // panel keeps its left edge and takes the remaining 1000 - 362 = 638.
    const auto areas = VexaWaveEditor::layout (1000, 700, true);
    EXPECT_EQ (areas.playbackControls.getX(), 362 - 84);
    EXPECT_EQ (areas.accountIndicator.getWidth(), 264);
    EXPECT_EQ (areas.rightPanel, juce::Rectangle<int> (362, 54, 638, 646));

    // Degenerate sizes never give negative areas.
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 10, 10 }, { 360, 50 } })
    {
        const auto tiny = VexaWaveEditor::layout (w, h, true);
        for (const auto& r : { tiny.leftPanel, tiny.collapser, tiny.rightPanel })
        {
            EXPECT_GE (r.getWidth(), 0) << w << "x" << h;
            EXPECT_GE (r.getHeight(), 0) << w << "x" << h;
        }
    }
}

TEST_F (EditorWindow, AStoredSizeOutsideTheLimitsOrNotANumberOpensWithinThem)
{
    // Sizes are written only after start-up has ended, so start-up cannot be what changes them
    // before the window opens.
    ASSERT_TRUE (test::runMessageLoopUntil ([this]
                                            { return ! actions().isStartingUp(); },
                                            test::generousWaitMs));
    // Each side is limited on its own: 900 rises to 1080 and 99999 falls to 1920 or 2100. Text
    // that is not a number counts as too small and gives the minimum, and the last row shows that
    // a size within the limits is kept.
    const struct
    {
        juce::var width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        { 900, 500, 1080, 648 },
        { 0, 0, 1080, 648 },
        { -40, -1, 1080, 648 },
        { 99999, 99999, 1920, 2100 },
        { "abc", "wide", 1080, 648 },
        { 1300, 900, 1300, 900 },
    };
    for (const auto& c : cases)
    {
        // Written to the state tree directly, since the table also holds text where a number is
        // expected.
        layout().getState().setProperty (LayoutState::Ids::uiWidth, c.width, nullptr);
        layout().getState().setProperty (LayoutState::Ids::uiHeight, c.height, nullptr);
        auto& editor = openEditor();
        EXPECT_EQ (editor.getWidth(), c.expectedWidth) << c.width.toString();
        EXPECT_EQ (editor.getHeight(), c.expectedHeight) << c.height.toString();
        // The size is read on opening, so each row needs a window of its own. The editor reference
        // is not valid after this.
        closeEditor();
    }
}

TEST_F (EditorWindow, OnlyFoldersThatExistAreTakenFromADrag)
{
    auto& editor = openEditor();
    const auto file = folder.get().getChildFile ("loop.wav");
    file.replaceWithText ("x");
    const auto inside = folder.get().getChildFile ("Packs");
    inside.createDirectory();

    // A drag is taken only if it names at least one path and every path is an existing folder. One
    // file among the folders refuses the whole drag, as the third row shows.
    const struct
    {
        juce::StringArray paths;
        bool taken;
    } cases[] = {
        { { inside.getFullPathName() }, true },
        { { inside.getFullPathName(), folder.get().getFullPathName() }, true },
        { { inside.getFullPathName(), file.getFullPathName() }, false },
        { { folder.get().getChildFile ("gone").getFullPathName() }, false },
        { { "relative/folder" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (editor.isInterestedInFileDrag (c.paths), c.taken) << c.paths.joinIntoString (";");
}

TEST_F (EditorWindow, DroppedFoldersBecomeLibrariesAndTheSidePanelShowsThem)
{
    auto& editor = openEditor();
    // The library already has sources of its own, so the test compares against this count instead
    // of a fixed number.
    const auto before = library->getSources().size();
    juce::StringArray dropped;
    for (const auto* name : { "Drops A", "Drops B" })
    {
        const auto dir = folder.get().getChildFile (name);
        ASSERT_TRUE (dir.createDirectory());
        juce::AudioBuffer<float> tone (1, 800);
        tone.clear();
        ASSERT_TRUE (test::writeWav (dir.getChildFile ("kick.wav"), tone));
        dropped.add (dir.getFullPathName());
    }

    editor.filesDropped (dropped, 10, 10);
    // The new sources may arrive after the drop has returned, so the loop runs until both are
    // there or 20 seconds have passed.
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return library->getSources().size() == before + 2; },
                                            20000));
    EXPECT_EQ (layout().leftPanelContent.get(), SearchActions::locationsView);

    // A drop that is not all folders adds nothing.
    editor.filesDropped ({ dropped[0] + "/kick.wav" }, 10, 10);
    // Delivers whatever the refused drop may have posted before the count is compared.
    test::flushMessages();
    EXPECT_EQ (library->getSources().size(), before + 2);
}

TEST_F (EditorWindow, ClosingHandsBackTheCommandManagerAndNeverWritesAKeyMapItDidNotRead)
{
    const auto keyMap = getDataFolder().getChildFile (VexaWaveEditor::keyMapFileName);
    const juce::String users = "<?xml version=\"1.0\"?>\n<KEYMAPPINGS basedOnDefaults=\"1\"/>\n";
    // The explicit line ending keeps the file identical to the string. The default would write a
    // carriage return before each line feed, and the comparison after closing would fail.
    ASSERT_TRUE (keyMap.replaceWithText (users, false, false, "\n"));

    // Closed while the instance still starts: the user's map stays as it was.
    openEditor (false);
    closeEditor();
    EXPECT_EQ (keyMap.loadFileAsString(), users);
    // The manager belongs to the editor, so a pointer kept after closing would refer to a
    // destroyed object.
    EXPECT_EQ (actions().getCommandManager(), nullptr);

    openEditor();
    EXPECT_EQ (actions().getCommandManager(), &editor->getCommandManager());
    closeEditor();
    EXPECT_EQ (actions().getCommandManager(), nullptr);
    // After a complete start the map may be written on closing, so only its existence is checked
    // here, not its text.
    EXPECT_TRUE (keyMap.existsAsFile());

    // A damaged map is set aside and the defaults apply.
    ASSERT_TRUE (keyMap.replaceWithText ("<KEYMAPPINGS><MAPPING"));
    // The file breaks off inside a tag and cannot be parsed. Opening alone must move it to a name
    // with the damaged suffix, so the original name is free while the editor is still open.
    openEditor();
    EXPECT_FALSE (keyMap.existsAsFile());
    EXPECT_EQ (getDataFolder().findChildFiles (juce::File::findFiles, false, "keymap.xml.damaged-*").size(), 1);
    closeEditor();
}

TEST_F (EditorWindow, AFolderOfTwoThousandFilesShowsItsProgressInTheModalBox)
{
    auto& editor = openEditor();
    auto* modals = dynamic_cast<Modals*> (editor.getServices().modals);
    ASSERT_NE (modals, nullptr);
    // One object serves both as the progress box and as the asker of questions, so the two
    // pointers must be equal.
    EXPECT_EQ (editor.getServices().questions, modals);
    EXPECT_NE (dynamic_cast<Notifications*> (editor.getServices().toasts), nullptr);
    EXPECT_NE (editor.getServices().miniConfirmation, nullptr);
    EXPECT_NE (editor.getServices().floatingOverlay, nullptr);

    const auto dir = folder.get().getChildFile ("Two Thousand");
    ASSERT_TRUE (dir.createDirectory());
    juce::AudioBuffer<float> tone (1, 64);
    tone.clear();
    // This many files keep the job running long enough for a 5 ms timer to catch the box at work.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE (test::writeWav (dir.getChildFile ("hit " + juce::String (i) + ".wav"), tone));

    const auto before = library->getSources().size();
    juce::StringArray titles;
    bool sawProgress = false;

    // The job runs inside the drop, keeping the message loop going: the box is
    // looked at from a timer while it works.
    test::CallbackTimer look;
    // The callback refers to local variables, so the timer is declared after those it fills and is
    // stopped before they are read.
    look.onTick = [&]
    {
        if (modals->isVisible())
        {
            titles.addIfNotAlreadyThere (modals->getTitleText());
            sawProgress = sawProgress || modals->getProgress() > 0.0;
        }
    };
    // Has to start before the drop: the job may be over by the time filesDropped returns, and a
    // later timer would see none of it.
    look.startTimer (5);
    editor.filesDropped ({ dir.getFullPathName() }, 10, 10);
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return library->getSources().size() == before + 1; },
                                            60000));
    look.stopTimer();
    // Other titles may have been seen as well; it is enough that this one was among them.
    EXPECT_TRUE (titles.contains ("Tagging")) << titles.joinIntoString (" | ");
    EXPECT_TRUE (sawProgress) << "a worker's progress reached the box";

    // The finished job's box becomes its report, with OK only (never a Cancel
    // that cancels nothing), and OK closes it.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return modals->getTitleText() == ScanReport::title; }, 30000))
        << "still \"" << modals->getTitleText() << "\" at " << modals->getProgress();
    EXPECT_TRUE (modals->isVisible());
    EXPECT_TRUE (modals->getOkButton().isVisible());
    EXPECT_FALSE (modals->getCancelButton().isVisible());
    // The box must be hidden as soon as this call returns, since the loop is not run again before
    // the check.
    modals->clickOk();
    EXPECT_FALSE (modals->isVisible());
}

} // namespace vexa
