/*
 * Drives a WindowCommands object against real layout, library and settings state, and checks what
 * it leaves there. Everything that would reach outside the process or into an editor goes to a
 * recording double, so a test calls a command and then reads either the state or the recorded
 * calls. The editor, wrapper number and command manager are handed over as lambdas, which lets a
 * test close the editor or swap the manager halfway through. The settings object is shared beyond
 * one test, so the fixture puts back the switches it may have changed.
 */
#include "controller/FileRevealer.h"
#include "controller/HelpDocumentWindow.h"
#include "controller/OnlineServices.h"
#include "controller/Updater.h"
#include "controller/WindowCommands.h"
#include "state/FolderState.h"
#include "state/HostState.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"
#include "support/ChangeCounter.h"
#include "support/ModelServicesForTests.h"
#include "support/RecordingEditorServices.h"
#include "support/RecordingSelectionTable.h"
#include "support/TestHelpers.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

namespace vexa
{

using namespace test;

namespace
{
// Keeps the arguments in call order, so a test can compare the whole sequence and notice a missing
// or doubled call. The overrides with empty bodies leave no trace.
struct RecordingOnline : OnlineServices
{
    void logEvent (int, const juce::var&) override {}
    void restoreSession() override {}
    void shutdownDownloads() override {}
    void checkForUpdates (bool interactive) override { updateChecks.push_back (interactive); }
    void setCurrentTrackBpm (double bpm) override { trackBpm.push_back (bpm); }
    void setAnalyticsEnabled (bool enabled) override { analytics.push_back (enabled); }

    std::vector<bool> updateChecks, analytics;
    std::vector<double> trackBpm;
};

struct RecordingRevealer : FileRevealer
{
    juce::Array<juce::File> revealed;
    void reveal (const juce::File& file) override { revealed.add (file); }
};

// Members are built in the order they are declared and destroyed in reverse. commands takes
// references to nearly all the others, so it has to stay last.
class WindowCommandsTest : public ::testing::Test
{
protected:
    WindowCommandsTest()
    {
        model.createFreshState();
        editor.setBounds (500, 120, 300, 200);
    }

    // A SharedResourcePointer shares one object among all its holders in the process, so a switch
    // flipped here could still be flipped in a later test.
    ~WindowCommandsTest() override
    {
        settings->showTooltips = true;
        settings->autoPlay = false;
        settings->sendAnalytics = false;
    }

    LayoutState& layout() { return *model.getLayoutState(); }

    ModelServicesForTests shared;
    LibraryState library;
    juce::SharedResourcePointer<SettingsState> settings;
    RecordingSelectionTable table;
    test::ListServices listServices;
    SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
    MultipleSelectionModel selection { *shared.tags, table };
    VexaModel model { ModelServices { *shared.log, library, *shared.tags, *shared.favourites, *shared.account,
                                      shared.noLibrary },
                      &list, &selection };
    juce::Component editor;
    RecordingEditorServices lent { &editor };
    // This and the next two fields are read through the lambdas below at each call, so changing
    // one takes effect without building commands again.
    bool editorOpen = true;
    int wrapper = 2;
    juce::ApplicationCommandManager* commandManager = nullptr;
    RecordingOnline online;
    RecordingRevealer revealer;
    WindowCommands commands { WindowCommands::Services {
        model, *settings, library, *shared.log, revealer, &online,
        [this]() -> EditorServices* { return editorOpen ? &lent.get() : nullptr; }, [this] { return wrapper; },
        [this] { return commandManager; } } };
};
} // namespace

TEST_F (WindowCommandsTest, TheHelpWindowOpensLeftOfTheEditorAndComesBackWhereItWasClosed)
{
    commands.toggleHelpWindow (true);
    auto* window = commands.getHelpWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (layout().showHelpWindow.get());
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Vexa Tonalith - Help");
    // The window goes 410 pixels left of the editor and level with its top: 500 - 410 = 90, and y
    // stays 120.
    EXPECT_EQ (window->getPosition(), juce::Point<int> (90, 120));
    ASSERT_NE (window->getContentComponent(), nullptr);
    EXPECT_EQ (window->getContentComponent()->getBounds(), juce::Rectangle<int> (0, 0, 407, 449));
    EXPECT_FALSE (window->isResizable());

    // Neither coordinate matches the default place of (90, 120), so finding the window here after
    // reopening proves that the stored position was used.
    window->setTopLeftPosition (222, 77);
    window->closeButtonPressed();
    EXPECT_EQ (commands.getHelpWindow(), nullptr);
    EXPECT_FALSE (layout().showHelpWindow.get());
    EXPECT_TRUE (layout().helpWindowState.get().isNotEmpty());

    commands.toggleHelpWindow (true);
    ASSERT_NE (commands.getHelpWindow(), nullptr);
    EXPECT_EQ (commands.getHelpWindow()->getPosition(), juce::Point<int> (222, 77));
    // The same call closes the window when it is open, so the test leaves none on the desktop.
    commands.toggleHelpWindow (true);
}

TEST_F (WindowCommandsTest, AnEditorNearTheLeftEdgePutsTheHelpWindowAtZeroAndNoEditorShowsNothing)
{
    // With no stored position the window's place is worked out from the editor again; otherwise
    // the last closed position would win.
    layout().helpWindowState = juce::String();
    editor.setTopLeftPosition (300, 40);
    commands.toggleHelpWindow (true);
    ASSERT_NE (commands.getHelpWindow(), nullptr);
    // 300 - 410 would be -110, so x is held at 0 while y still follows the editor.
    EXPECT_EQ (commands.getHelpWindow()->getPosition(), juce::Point<int> (0, 40));
    commands.toggleHelpWindow (true);

    layout().helpWindowState = juce::String();
    // One pixel past the limit: 411 - 410 = 1, which shows that the clamp begins exactly at zero.
    editor.setTopLeftPosition (411, 40);
    commands.toggleHelpWindow (true);
    EXPECT_EQ (commands.getHelpWindow()->getX(), 1);
    commands.toggleHelpWindow (true);

    editorOpen = false;
    commands.toggleHelpWindow (true);
    // The layout flag is set even though no window could be made, so the flag alone doesn't prove
    // that a window exists.
    EXPECT_TRUE (layout().showHelpWindow.get());
    EXPECT_EQ (commands.getHelpWindow(), nullptr);
    commands.showAbout();
    commands.showKeyMappingEditor();
    EXPECT_TRUE (lent.shownComponents.empty());
}

TEST_F (WindowCommandsTest, TheAboutBoxAndTheKeyMapEditorGoToTheEditorsModalBox)
{
    commands.showAbout();
    ASSERT_EQ (lent.shownComponents.size(), 1u);
    EXPECT_EQ (lent.shownComponents[0].title, "Vexa Tonalith");
    EXPECT_EQ (lent.shownComponents[0].flags, 0x20);
    EXPECT_EQ (lent.shownComponents[0].width, 350);
    EXPECT_EQ (lent.shownComponents[0].height, 250);
    // The wrapper number comes from the fixture's lambda and is passed on unchanged.
    EXPECT_EQ (lent.aboutWrapper, 2);

    auto first = std::make_unique<juce::ApplicationCommandManager>();
    commandManager = first.get();
    // Called twice on purpose: entries 1 and 2 must hold the same component, so the editor is kept
    // between showings and not rebuilt. Entry 0 is the about box.
    commands.showKeyMappingEditor();
    commands.showKeyMappingEditor();
    ASSERT_EQ (lent.shownComponents.size(), 3u);
    EXPECT_EQ (lent.shownComponents[1].title, "Edit keyboard shortcuts");
    EXPECT_EQ (lent.shownComponents[1].flags, 0x1);
    EXPECT_EQ (lent.shownComponents[1].width, 540);
    EXPECT_EQ (lent.shownComponents[1].height, 195);
    EXPECT_EQ (lent.shownComponents[1].content, lent.shownComponents[2].content);
    EXPECT_EQ (lent.shownComponents[1].content->getWidth(), 500);
    EXPECT_EQ (lent.shownComponents[1].content->getHeight(), 400);

    // The editor was closed and opened again: a new command manager, a new key map editor.
    commands.editorClosed();
    EXPECT_EQ (commands.getKeyMappingEditor(), nullptr) << "it listened to the closed editor's mappings";
    auto second = std::make_unique<juce::ApplicationCommandManager>();
    commandManager = second.get();
    commands.showKeyMappingEditor();
    EXPECT_EQ (commands.getKeyMappingEditor(), lent.shownComponents[3].content);
    // Compared by address. The first manager is still alive here, so the two mapping sets can't
    // share one by chance.
    EXPECT_EQ (&commands.getKeyMappingEditor()->getMappings(), second->getKeyMappings());
}

TEST_F (WindowCommandsTest, TheSupportLinkNamesVersionFormatPlatformAndHost)
{
    struct Case
    {
        int wrapper;
        const char* format;
    };

    for (const auto& c : { Case { 1, " VST" }, Case { 2, " VST3" }, Case { 6, " AAX" }, Case { 7, " Standalone" },
                           Case { 0, " Unknown" } })
    {
        wrapper = c.wrapper;
        const auto link = commands.getSupportMailLink();
        ASSERT_TRUE (link.startsWith (juce::String ("mailto:") + VEXA_COMPANY_EMAIL + "?body=")) << link;

        // The body is percent-escaped inside the link, so it is decoded before it is compared with
        // plain spaces and line breaks.
        const auto body = juce::URL::removeEscapeChars (link.fromFirstOccurrenceOf ("?body=", false, false));
        EXPECT_TRUE (body.startsWith (juce::String ("Plugin version: 1.5.2") + c.format + "\nPlatform: ")) << body;
        EXPECT_TRUE (body.contains (" <please fill in version number here>"));
        EXPECT_TRUE (body.endsWith ("go wild :)\n\n"));
        // Compares two booleans, so it checks both directions: the standalone case must have the
        // line and the other four must not.
        EXPECT_EQ (body.contains ("\nDAW: n/a "), c.wrapper == 7);
    }
}

TEST_F (WindowCommandsTest, TheGlobalTempoChangesTheStateOnlyWhenItDiffersButAlwaysReachesTheUsageData)
{
    auto& host = *model.getHostState();
    host.setTempo (120.0);
    // Delivers the change caused by the first setTempo before the counter is attached, otherwise
    // the count below could start at one.
    flushMessages();
    ChangeCounter counter (host);

    commands.setGlobalTempo (120.0);
    EXPECT_EQ (counter.settle(), 0);
    commands.setGlobalTempo (97.5);
    EXPECT_EQ (counter.settle(), 1);
    EXPECT_DOUBLE_EQ (host.tempo.get(), 97.5);
    EXPECT_EQ (online.trackBpm, (std::vector<double> { 120.0, 97.5 }));
}

TEST_F (WindowCommandsTest, PanelSwitchesWriteTheLayout)
{
    // Set beforehand so that the panels can be told apart: the account panel leaves product info
    // showing, while the tags and debug panels hide it.
    layout().showProductInfo = true;
    layout().leftPanelOpen = false;

    commands.showAccountPanel();
    EXPECT_EQ (layout().leftPanelContent.get(), "AccountView");
    EXPECT_TRUE (layout().leftPanelOpen.get());
    EXPECT_TRUE (layout().showProductInfo.get());

    commands.showTags();
    EXPECT_EQ (layout().leftPanelContent.get(), "TagsView");
    EXPECT_FALSE (layout().showProductInfo.get());

    layout().showProductInfo = true;
    commands.showDebugPanel();
    EXPECT_EQ (layout().leftPanelContent.get(), "DebugView");
    EXPECT_FALSE (layout().showProductInfo.get());

    commands.toggleLeftPanel();
    EXPECT_FALSE (layout().leftPanelOpen.get());
    commands.toggleDiagnostic();
    EXPECT_TRUE (layout().showDiagnostic.get());
    commands.selectSettingsPage();
    EXPECT_TRUE (layout().settingsOrHelp.get());
    commands.selectHelpPage();
    EXPECT_FALSE (layout().settingsOrHelp.get());

    // Both ask the instance's own update check, which reads off the message thread.
    commands.checkForUpdates();
    EXPECT_TRUE (commands.getUpdater().isChecking());
    commands.downloadUpdate();
    EXPECT_TRUE (commands.getUpdater().isChecking());
}

TEST_F (WindowCommandsTest, OnlyALibraryFolderIsEverRevealed)
{
    TempFolder root;
    const auto inside = root / "Drums";
    inside.createDirectory();
    TempFolder outside;
    library.addSource (1, root.get(), 1, "Drums", {}, false);

    // Builds a folder node that holds nothing but a path, so the decision to reveal can rest only
    // on that path and the library's sources.
    auto reveal = [this] (const juce::String& path) {
        juce::ValueTree node (FolderState::Ids::folderId);
        node.setProperty (FolderState::Ids::folderName, path, nullptr);
        commands.revealLibraryFolder (FolderState (nullptr, node, nullptr));
    };

    reveal (root.get().getFullPathName());
    reveal (inside.getFullPathName());
    reveal (outside.get().getFullPathName());
    // Starts with the library folder's own path but climbs out of it: Drums/../.. is the folder
    // that contains root. A plain comparison of path beginnings would accept it.
    reveal (inside.getFullPathName() + "/../../" + outside.get().getFileName());
    reveal ("relative/path");
    reveal ({});
    // Lies inside the library but was never created, so being under a source isn't enough.
    reveal ((root / "missing").getFullPathName());

    // The first two requests pass, in order: the source folder itself and a folder below it.
    EXPECT_EQ (revealer.revealed, juce::Array<juce::File> (root.get(), inside));
}

TEST_F (WindowCommandsTest, SettingSwitchesFlipAndAreWritten)
{
    const auto file = SettingsState::getSettingsFile();
    settings->showTooltips = true;
    commands.toggleShowTooltips();
    EXPECT_FALSE (settings->showTooltips.get());
    // No message loop runs between the toggle and this read, so the file must already be written
    // when the command returns.
    EXPECT_TRUE (file.loadFileAsString().contains ("showTooltips=\"0\""));

    // The starting value isn't fixed here, so only the flip is checked.
    const auto autoPlay = settings->autoPlay.get();
    commands.toggleAutoPlay();
    EXPECT_NE (settings->autoPlay.get(), autoPlay);

    settings->sendAnalytics = false;
    commands.toggleSendAnalytics();
    EXPECT_TRUE (settings->sendAnalytics.get());
    // The online service hears the new value, once, and not the one before the flip.
    EXPECT_EQ (online.analytics, std::vector<bool> { true });
    EXPECT_TRUE (file.loadFileAsString().contains ("sendAnalytics=\"1\""));
}

} // namespace vexa
