/*
 * Opens a real plugin editor on a test library and drives the left side panel through it, checking
 * both what shows and what is stored. Most tests change shared state (the layout, the settings,
 * the stretcher options) or click a control, flush the message queue, and then read the widgets,
 * because the panel follows state through queued change messages. Pages are reached by string id
 * through the panel's content selector. Settings are shared by every editor in the process and
 * saved to a file, so the fixture clears both after each test. Longer work such as exports and
 * folder scans is awaited by running the message loop up to a limit.
 */
#include "ui/support/EditorFixture.h"

#include "controller/DatabaseExport.h"
#include "controller/SearchActions.h"
#include "engine/TimeStretchSampler.h"
#include "state/HostState.h"
#include "state/SettingsState.h"
#include "state/TimestretcherState.h"
#include "ui/kit/Modals.h"
#include "ui/sidepanel/DropTargetOverlay.h"
#include "ui/sidepanel/LeftPanelView.h"
#include "ui/support/MouseEvents.h"

namespace vexa
{
namespace
{
    // triggerClick only posts the click as a message, so the button's handlers have not run until
    // the queue is flushed. Without the flush, a check after the click would still see the old
    // state.
    void click (juce::Button& button)
    {
        button.triggerClick();
        test::flushMessages();
    }

    struct SidePanel : test::EditorFixture
    {
        // Refers to the one SettingsState that the whole process shares, so a value set here is
        // what each open editor reads.
        juce::SharedResourcePointer<SettingsState> settings;

        // The base teardown runs first, then the properties are emptied, and the file is deleted
        // last, so that a file written during the first two steps goes as well. Settings left
        // behind would change the defaults the next test starts from.
        void TearDown() override
        {
            test::EditorFixture::TearDown();
            settings->getState().removeAllProperties (nullptr);
            SettingsState::getSettingsFile().deleteFile();
        }

        // Searches the direct children only and throws when there is no panel, so callers can hold
        // a reference without a null check. It takes the window as a parameter because one test
        // also looks inside a second editor.
        static LeftPanelView& panelOf (VexaWaveEditor& window)
        {
            for (auto* child : window.getChildren())
                if (auto* panel = dynamic_cast<LeftPanelView*> (child))
                    return *panel;
            throw std::runtime_error ("no side panel");
        }

        LeftPanelView& panel() { return panelOf (*editor); }
        LeftPanelContentSelector& pages() { return panel().getContent(); }

        // Page must be the concrete type behind the id, as the result of the cast is dereferenced
        // at once.
        template <typename Page>
        Page& page (const juce::String& id)
        {
            return *dynamic_cast<Page*> (pages().getPage (id));
        }

        // Switches pages by writing the layout's stored id instead of clicking the toolbar, so any
        // string can be tried, even one that names no page.
        void showPage (const juce::String& id)
        {
            layout().leftPanelContent = id;
            test::flushMessages();
        }
    };

    // Started on an empty library: the intro screen shows.
    struct EmptySidePanel : SidePanel
    {
        // Set in the constructor because googletest constructs the fixture before it calls SetUp.
        EmptySidePanel() { librarySize = 0; }
    };
} // namespace

TEST_F (SidePanel, EachPageIdShowsItsPageAndHeadingAndAnUnknownIdFallsBackToTags)
{
    openEditor();
    EXPECT_EQ (panel().getName(), "Left Panel View");
    EXPECT_EQ (pages().getName(), "Left Panel Content Selector");
    // The pages start where the 51 pixel toolbar strip ends, and 51 + 307 gives 358, the width of
    // the open panel.
    EXPECT_EQ (pages().getBounds(), juce::Rectangle<int> (51, 0, 307, 540));

    // One row per page. The header flag says whether the shared heading is visible; its title is
    // checked even when it is hidden, so it must follow the page in both cases.
    const struct
    {
        juce::String id;
        bool header;
        const char* title;
    } table[] = {
        { "SettingsView", false, "SETTINGS" },
        { "TagsView", true, "TAGS" },
        { "LocationsView", false, "LIBRARIES" },
        { "SavedSearchView", true, "SAVED SEARCHES" },
        { "DebugView", true, "DEBUG" },
        { "AccountView", false, "VEXA ACCOUNT" },
    };
    for (const auto& row : table)
    {
        showPage (row.id);
        EXPECT_EQ (pages().getCurrentPage(), row.id);
        // Compares each page with the selected row, which catches an earlier page left visible
        // under the new one.
        for (const auto& other : table)
            EXPECT_EQ (pages().getPage (other.id)->isVisible(), other.id == row.id) << row.id << " / " << other.id;
        EXPECT_EQ (pages().getHeader().isVisible(), row.header) << row.id;
        EXPECT_EQ (pages().getHeader().getTitle(), row.title) << row.id;
        // A visible heading takes the top 38 pixels, so the page begins at 38 and is 502 high;
        // without it the page begins at 0 and gets all 540. The width 303 is 307 less 2 pixels on
        // either side.
        const auto top = row.header ? 38 : 0;
        EXPECT_EQ (pages().getPage (row.id)->getBounds(), juce::Rectangle<int> (2, top, 303, 540 - top)) << row.id;
        if (row.header)
        {
            EXPECT_EQ (pages().getHeader().getBounds(), juce::Rectangle<int> (2, 0, 303, 38));
        }
    }

    // Bad ids in the saved state: each is rewritten to the tags page.
    for (const auto& bad : { juce::String(), juce::String ("NoSuchView"), juce::String::repeatedString ("x", 10000) })
    {
        // Each round starts from another page, since after the first bad id the tags page is
        // already showing and the fallback would have nothing to change.
        showPage ("DebugView");
        showPage (bad);
        EXPECT_EQ (layout().leftPanelContent.get(), "TagsView") << bad.length();
        EXPECT_EQ (pages().getCurrentPage(), "TagsView");
        EXPECT_TRUE (pages().getPage ("TagsView")->isVisible());
        EXPECT_EQ (pages().getHeader().getTitle(), "TAGS");
    }
}

TEST_F (SidePanel, ClosingThePanelLeavesTheToolbarStripAndANarrowPanelGivesItsPagesNoWidth)
{
    // The fixture's layout starts with the panel open, which the toolbar and width checks below
    // depend on.
    openEditor();
    EXPECT_EQ (panel().getToolbar().getBounds(), juce::Rectangle<int> (0, 0, 51, 540));
    click (panel().getToolbar().getSettingsButton());
    EXPECT_EQ (pages().getCurrentPage(), "SettingsView") << "the strip switches pages";

    // Closing is a layout change as well. The pages hide, while the panel keeps 52 pixels, one
    // more than its 51 pixel strip, so the toolbar stays usable.
    layout().leftPanelOpen = false;
    test::flushMessages();
    EXPECT_FALSE (pages().isVisible());
    EXPECT_EQ (panel().getWidth(), 52);
    EXPECT_TRUE (panel().getToolbar().isVisible());
    EXPECT_EQ (panel().getToolbar().getWidth(), 51);
    layout().leftPanelOpen = true;
    test::flushMessages();
    EXPECT_TRUE (pages().isVisible());
    EXPECT_EQ (panel().getWidth(), 358);

    showPage ("TagsView");
    // Sizes the selector directly, below what its side margins need: 3 - 4 would be -1, and the
    // page and heading must come out at 0 instead.
    pages().setSize (3, 100);
    EXPECT_EQ (pages().getPage ("TagsView")->getWidth(), 0);
    EXPECT_EQ (pages().getHeader().getWidth(), 0);
}

TEST_F (SidePanel, ASettingChangedInOneEditorShowsInTheOtherInstancesEditor)
{
    openEditor();
    // A second plugin instance in the same process, made through the factory function the host
    // would call. The caller owns the processor it returns, hence the unique_ptr.
    auto otherProcessor = std::unique_ptr<TonalithPluginProcessor> (
        dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()));
    std::unique_ptr<VexaWaveEditor> other (dynamic_cast<VexaWaveEditor*> (otherProcessor->createEditorIfNeeded()));
    // The editor's content is not there as soon as the editor is constructed, so the message loop
    // runs until it reports that it is built. Only then can its settings page be looked up.
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return other->isContentBuilt(); },
                                            20000));
    test::flushMessages();

    auto& here = page<SettingsViewSelector> ("SettingsView").generalPage;
    auto& there = dynamic_cast<SettingsViewSelector&> (*panelOf (*other).getContent().getPage ("SettingsView"))
                      .generalPage;
    // Auto play has to be on at the start, as the checks below expect the first click to turn it
    // off.
    ASSERT_TRUE (there.autoPlayToggle.getToggleState());

    // Only this editor is clicked. The other toggle can change only by way of the shared settings
    // and their change message, which the flush inside click delivers.
    click (here.autoPlayToggle);
    EXPECT_FALSE (settings->autoPlay.get());
    EXPECT_FALSE (there.autoPlayToggle.getToggleState()) << "the other instance follows the change message";

    // The other one clicks its own toggle: it flips the stored value back.
    click (there.autoPlayToggle);
    EXPECT_TRUE (settings->autoPlay.get());
    EXPECT_TRUE (here.autoPlayToggle.getToggleState());

    // The order matters: the processor is told that its editor is going, then the editor is
    // deleted, and the processor last, because a JUCE editor holds a reference to its processor
    // and expects to have been unregistered.
    otherProcessor->editorBeingDeleted (other.get());
    other.reset();
    otherProcessor.reset();
    test::flushMessages();
}

TEST_F (SidePanel, TheHiddenZeroLatencySwitchTellsTheSamplerAndReportsTheLatency)
{
    openEditor();
    auto& general = page<SettingsViewSelector> ("SettingsView").generalPage;
    // Zero latency is on by default and reports 0 samples, so the first click below switches it
    // off.
    ASSERT_TRUE (settings->zeroLatency.get());
    EXPECT_EQ (processor->getLatencySamples(), 0);

    click (general.zeroLatencyToggle);
    EXPECT_FALSE (settings->zeroLatency.get());
    // getLatencyRule gives the latency that applies now, and getLatencySamples what the host has
    // been told. Comparing the two shows that the click both changed the sampler and passed the
    // new figure on.
    EXPECT_GT (processor->getLatencyRule(), 0) << "the sampler left zero-latency mode";
    EXPECT_EQ (processor->getLatencySamples(), processor->getLatencyRule()) << "reported to the host";

    // Switching back must bring the reported figure down to 0 again, not leave the earlier one
    // standing with the host.
    click (general.zeroLatencyToggle);
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

TEST_F (SidePanel, TheRenderedFilesMenuChoosesTheSourceAndThePathFollowsIt)
{
    openEditor();
    showPage ("SettingsView");
    // This flag picks which half of the settings page shows; false brings up the database page, as
    // the assertion below confirms.
    layout().settingsOrHelp = false;
    test::flushMessages();
    auto& database = page<SettingsViewSelector> ("SettingsView").databasePage;
    ASSERT_TRUE (database.isVisible());

    const auto renders = folder.get().getChildFile ("Renders");
    // The custom path is stored while the custom mode is still off. The label shows it all the
    // same, but it and the folder button stay disabled until the mode changes.
    settings->pathForRenderedFiles = renders.getFullPathName();
    test::flushMessages();
    EXPECT_EQ (database.renderLocationChoice.getText(), "With Originals");
    EXPECT_EQ (database.renderPathLabel.getText(), renders.getFullPathName());
    EXPECT_FALSE (database.renderPathLabel.isEnabled()) << "greyed in With Originals mode";
    EXPECT_FALSE (database.renderFolderButton.isEnabled());

    std::vector<bool> ticks;
    int answer = 0;
    // Stands in for opening the popup: it records which items are ticked and returns the chosen
    // item id, so no real menu appears. It holds references to the two locals above, so it may run
    // only while this test body does.
    database.runMenu = [&] (juce::PopupMenu& menu, juce::Rectangle<int>)
    {
        // Cleared on each opening, so the list describes the latest menu alone and not all of them
        // joined together.
        ticks.clear();
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            ticks.push_back (item.getItem().isTicked);
        return answer;
    };

    // The answer is still 0, which is what a juce::PopupMenu returns when it is dismissed without
    // a choice.
    test::releaseMouseOver (database, database.renderLocationChoice, { 3, 3 });
    // The ticks come in menu order: With Originals first, Custom Location second.
    EXPECT_EQ (ticks, (std::vector<bool> { true, false }));
    test::flushMessages();
    EXPECT_FALSE (settings->useCustomRenderedFilesPath.get()) << "dismissed: nothing changes";

    answer = DatabaseSettingsView::customLocationItem;
    test::releaseMouseOver (database, database.renderLocationChoice, { 3, 3 });
    test::flushMessages();
    EXPECT_TRUE (settings->useCustomRenderedFilesPath.get());
    EXPECT_EQ (database.renderLocationChoice.getText(), "Custom Location");
    EXPECT_TRUE (database.renderPathLabel.isEnabled());
    EXPECT_TRUE (database.renderFolderButton.isEnabled());
    // Reads the settings file back from disk, which shows that the choice was saved and not just
    // held in memory. The flag is an attribute of the root element.
    EXPECT_TRUE (juce::XmlDocument::parse (SettingsState::getSettingsFile())
                     ->getBoolAttribute (SettingsState::useCustomRenderedFilesPathId.toString()));

    answer = DatabaseSettingsView::withOriginalsItem;
    test::releaseMouseOver (database, database.renderLocationChoice, { 3, 3 });
    // The ticks were taken while the menu was being shown, before the answer was applied, so
    // Custom Location is still the ticked item although With Originals is being chosen.
    EXPECT_EQ (ticks, (std::vector<bool> { false, true }));
    test::flushMessages();
    EXPECT_FALSE (settings->useCustomRenderedFilesPath.get());
    EXPECT_EQ (database.renderLocationChoice.getText(), "With Originals");
}

TEST_F (SidePanel, ExportDatabaseRunsAsAJobAndEndsOnItsZip)
{
    openEditor();
    showPage ("SettingsView");
    auto& database = page<SettingsViewSelector> ("SettingsView").databasePage;
    // The editor hands out its modals as an interface. The cast gets at the concrete class, whose
    // title the test reads to learn how the job ended.
    auto* modals = dynamic_cast<Modals*> (editor->getServices().modals);
    ASSERT_NE (modals, nullptr);

    click (database.exportButton);
    // The export runs on after the click has returned, so its end is recognised by the modal's
    // title. If the wait runs out, the title showing at that moment is printed with the failure.
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return modals->getTitleText() == "Database and Settings exported"; },
                                            30000))
        << modals->getTitleText();
    const auto zip = DatabaseExport::archiveFile (juce::Time::getCurrentTime());
    ASSERT_TRUE (zip.existsAsFile());
    juce::ZipFile archive (zip);
    // juce::ZipFile reports no entries for a file it cannot read as an archive, so a count above 0
    // also shows that the zip is well formed.
    EXPECT_GT (archive.getNumEntries(), 0);
    zip.deleteFile();
    modals->hide();
}

TEST_F (EmptySidePanel, RescanKeysFollowsWhetherTheLibraryHasSources)
{
    openEditor();
    auto& database = page<SettingsViewSelector> ("SettingsView").databasePage;
    // The button's state is refreshed from the library's change message, so one is sent by hand;
    // with no sources it must end up disabled.
    library->sendChangeMessage();
    test::flushMessages();
    EXPECT_FALSE (database.rescanKeysButton.isEnabled());
}

TEST_F (SidePanel, TheStretcherControlsActOnTheLiveStretcherAndFollowTheSavedOptions)
{
    openEditor();
    showPage ("DebugView");
    auto& debug = page<DebugView> ("DebugView");
    auto* sampler = actions().getSampler();
    ASSERT_NE (sampler, nullptr);
    auto& saved = *actions().getModel().getTimestretcherState();
    // Kept so that the test can later show that the debug choices act on the live stretcher
    // without writing to the saved options.
    const auto savedTransient = saved.stretchTransient.get();

    // In these three boxes the item id is the option value itself, so 256 selected here must
    // arrive in the sampler as 256.
    debug.transientsChoice.setSelectedId (256);
    debug.detectorChoice.setSelectedId (2048);
    debug.pitchChoice.setSelectedId (0x4000000);
    // A juce::ComboBox reports a selection asynchronously by default, so the three choices reach
    // the sampler only with this flush.
    test::flushMessages();
    click (debug.formantToggle);
    click (debug.phaseToggle);
    auto live = sampler->getStretchOptions();
    EXPECT_EQ (live.transients, 256);
    EXPECT_EQ (live.detector, 2048);
    EXPECT_EQ (live.pitch, 0x4000000);
    // The expected bit is derived from the toggle after the click, so the check holds whichever
    // way the toggle stood at first: on gives 0x1000000, off gives 0.
    EXPECT_EQ (live.formant, debug.formantToggle.getToggleState() ? 0x1000000 : 0);
    EXPECT_EQ (live.phase, debug.phaseToggle.getToggleState() ? 0x2000 : 0);
    EXPECT_EQ (saved.stretchTransient.get(), savedTransient) << "the saved options stay";

    // A juce::ComboBox uses id 0 for "nothing selected", so the option whose value is 0 needs an
    // id of its own, which must be turned back into 0 on the way to the sampler.
    debug.transientsChoice.setSelectedId (DebugView::zeroOptionId);
    test::flushMessages();
    EXPECT_EQ (sampler->getStretchOptions().transients, 0) << "Crisp is 0, not its item id";

    // Here the ids are not the option values: item 3 has to be translated into 0x200000.
    debug.windowChoice.setSelectedId (3);
    test::flushMessages();
    EXPECT_EQ (sampler->getWindowOption(), 0x200000);
    click (debug.smoothingToggle);
    EXPECT_EQ (sampler->getExtraOption(), 0x800000);
    click (debug.pitchStretcherToggle);
    EXPECT_FALSE (sampler->isPitchViaStretcher());

    // A change of the saved state brings the choices back to it.
    saved.stretchTransient = 512;
    saved.stretchDetector = 1024;
    saved.stretchPitch = 0x2000000;
    saved.stretchFormant = 0;
    // The four saved values differ from the live choices made above, and after one flush the boxes
    // must show the saved ones, since a change of the saved state wins over them.
    test::flushMessages();
    EXPECT_EQ (debug.transientsChoice.getText(), "Smooth");
    EXPECT_EQ (debug.detectorChoice.getText(), "Percussive");
    EXPECT_EQ (debug.pitchChoice.getText(), "Quality");
    EXPECT_FALSE (debug.formantToggle.getToggleState());

    // The tick shows the ratios and latency and the host's beat phase.
    actions().getModel().getHostState()->beatPhase = 0.25;
    // Called directly so that the readouts refresh now, without waiting for a timer. The beat
    // phase 0.25 has an exact binary form, so it can be compared for equality.
    debug.tick();
    EXPECT_EQ (debug.getBeatPhase(), 0.25);
    EXPECT_TRUE (debug.stretcherReadout.getText().startsWith ("Time: ")) << debug.stretcherReadout.getText();
    EXPECT_TRUE (debug.stretcherReadout.getText().contains ("\nLatency: "));
    EXPECT_EQ (debug.linkReadout.getText(), "");
    EXPECT_EQ (debug.newContentToggle.getBounds(), juce::Rectangle<int> (10, 296, 283, 16));
    EXPECT_EQ (debug.linkReadout.getBottom() + 4, 176);

    // New Content flips the flag whatever the tick says.
    const auto flag = layout().newContentAvailable.get();
    // Puts the toggle out of step with the stored flag without notifying anyone. The click must
    // still invert the stored value, so a flag that was false becomes true whatever the button
    // showed.
    debug.newContentToggle.setToggleState (! flag, juce::dontSendNotification);
    click (debug.newContentToggle);
    EXPECT_NE (layout().newContentAvailable.get(), flag);
}

TEST_F (SidePanel, AFolderDragShowsTheOverlayAndADropAddsSourcesAndShowsLibraries)
{
    openEditor();
    auto* overlay = dynamic_cast<DropTargetOverlay*> (childNamed ("DropTargetOverlay"));
    ASSERT_NE (overlay, nullptr);
    ASSERT_NE (overlay->getAddLibraryBadge(), nullptr);
    ASSERT_NE (overlay->getIntroFolderIcon(), nullptr);

    // Many folders at once (each one is its own scan job, so a few dozen suffice).
    constexpr int folders = 40;
    juce::StringArray dropped;
    for (int i = 0; i < folders; ++i)
    {
        // The folders have to exist on disk, since what is dropped is a list of full paths to be
        // added and scanned.
        const auto dir = folder.get().getChildFile ("Drop " + juce::String (i));
        ASSERT_TRUE (dir.createDirectory());
        dropped.add (dir.getFullPathName());
    }
    // This library already has sources, so the wait below counts upwards from here.
    const auto before = library->getSources().size();

    // The drag callbacks are called directly, as the window system would call them. With a library
    // present the badge shows and the round intro icon does not.
    editor->fileDragEnter (dropped, 10, 10);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_TRUE (overlay->getAddLibraryBadge()->isVisible());
    EXPECT_FALSE (overlay->getIntroFolderIcon()->isVisible());
    const auto image = snapshot();
    // Samples a pixel 2 in from the left edge, where only the overlay's frame can give this opaque
    // blue.
    EXPECT_EQ (image.getPixelAt (2, 300).getARGB(), 0xff014bffu) << "the blue frame";
    editor->fileDragExit (dropped);
    EXPECT_FALSE (overlay->isVisible());

    // A drop comes without a drag exit in between, so the overlay has to go away through
    // filesDropped itself.
    editor->fileDragEnter (dropped, 10, 10);
    editor->filesDropped (dropped, 10, 10);
    EXPECT_FALSE (overlay->isVisible());
    // The sources arrive while the message loop runs, so the test waits for the exact total: the
    // earlier count plus 40.
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return library->getSources().size() == before + folders; },
                                            60000));
    answerQuestions();
    test::flushMessages();
    // The drop must leave the panel open on the libraries page, where the new folders are listed.
    EXPECT_TRUE (layout().leftPanelOpen.get());
    EXPECT_EQ (pages().getCurrentPage(), "LocationsView");
    EXPECT_TRUE (pages().getPage ("LocationsView")->isVisible());
    EXPECT_EQ (pages().getHeader().getTitle(), "LIBRARIES");
}

TEST_F (EmptySidePanel, WhileTheIntroShowsTheOverlayShowsTheRoundFolderIconAndADropHidesTheIntro)
{
    openEditor();
    auto* intro = childNamed ("IntroScreen");
    // Both conditions sit in one assertion, so a missing intro screen fails the test before
    // isVisible is called on a null pointer.
    ASSERT_TRUE (intro != nullptr && intro->isVisible());
    auto* overlay = dynamic_cast<DropTargetOverlay*> (childNamed ("DropTargetOverlay"));
    const auto dir = folder.get().getChildFile ("First");
    ASSERT_TRUE (dir.createDirectory());

    editor->fileDragEnter ({ dir.getFullPathName() }, 10, 10);
    EXPECT_TRUE (overlay->getIntroFolderIcon()->isVisible());
    EXPECT_FALSE (overlay->getAddLibraryBadge()->isVisible());
    // The icon's position scales with the editor and is cut to whole pixels, while its size stays
    // 148. In an editor 1111 wide, x would be 301; at 162 high, y would be 91.
    EXPECT_EQ (overlay->getIntroFolderIcon()->getBounds(),
               juce::Rectangle<int> ((int) (editor->getWidth() * 301.0 / 1111.0),
                                     (int) (editor->getHeight() * 91.0 / 162.0), 148, 148));

    editor->filesDropped ({ dir.getFullPathName() }, 10, 10);
    // The intro is hidden within the drop call itself, with no flush; only the new source takes
    // time to appear.
    EXPECT_FALSE (intro->isVisible());
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return library->getSources().size() == 1; },
                                            20000));
}

} // namespace vexa
