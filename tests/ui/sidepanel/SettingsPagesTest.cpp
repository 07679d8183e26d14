/*
 * Drives the settings pages and the developer page through a real AppActions controller whose
 * online and editor services are recording fakes. A click runs through the page into the shared
 * settings, the settings file or the fakes, and the tests then compare what arrived there with
 * what the page shows. Clicks are delivered as messages, so the queue is flushed before results
 * are read. The settings object and its file would outlive a single test, so the fixture empties
 * the properties before and after each one and deletes the file at the end.
 */
#include "controller/AppActions.h"
#include "controller/RecordingFakes.h"
#include "controller/SamplerActions.h"
#include "controller/Updater.h"
#include "controller/WindowCommands.h"
#include "engine/EngineTestFiles.h"
#include "state/LayoutState.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"
#include "support/RecordingEditorServices.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StoreTestServer.h"
#include "support/TestHelpers.h"
#include "ui/online/UpdateContent.h"
#include "ui/sidepanel/DebugView.h"
#include "ui/sidepanel/SettingsViewSelector.h"
#include "ui/support/MouseEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace vexa
{
namespace
{
    // Records the update checks too, and what settings.xml held when the
    // analytics were told.
    struct OnlineRecorder : test::RecordingOnlineServices
    {
        void checkForUpdates (bool interactive) override { updateChecks.push_back (interactive); }
        void setAnalyticsEnabled (bool enabled) override
        {
            test::RecordingOnlineServices::setAnalyticsEnabled (enabled);
            // Read inside the call, because after the click the file shows only the end result and
            // no longer the order of telling and saving.
            fileWhenTold = SettingsState::getSettingsFile().loadFileAsString();
        }

        std::vector<bool> updateChecks;
        juce::String fileWhenTold;
    };

    // Builds the real update dialog, as the editor does.
    struct EditorServicesWithUpdateDialog : test::RecordingEditorServices
    {
        std::unique_ptr<juce::Component> createUpdateContent (UpdateOffer offer) override
        {
            return std::make_unique<UpdateContent> (std::move (offer));
        }
    };

    // A click as the user makes it: delivered before the test goes on.
    void click (juce::Button& button)
    {
        // triggerClick only posts a message to the button, so without the flush after it the
        // caller would read the state from before the click.
        button.triggerClick();
        test::flushMessages();
    }

    // Parses the file afresh on each call, so it proves a save and not just a change in memory. A
    // file that is missing or can't be parsed, or a key that isn't in it, gives an empty string,
    // which can't pass for a stored "0" or "1".
    juce::String storedValue (const juce::Identifier& key)
    {
        const auto xml = juce::parseXML (SettingsState::getSettingsFile());
        return xml != nullptr ? xml->getStringAttribute (key.toString()) : juce::String();
    }

    // A controller with recording editor services and the pages under test,
    // given the controller as the side panel gives it.
    struct SettingsPages : ::testing::Test
    {
        // Made by a test that wants one; it outlives the controller's requests.
        std::optional<test::StoreTestServer> softwareSite;
        // Declared ahead of the controller, which is handed a pointer to it. Members are destroyed
        // in reverse order, so the recorder is still there when the controller goes.
        OnlineRecorder online;
        EditorServicesWithUpdateDialog services;
        std::unique_ptr<AppActions> controller;
        // The same instance the pages work on, so a value set here by a test is the one a page
        // reads, and the other way round.
        juce::SharedResourcePointer<SettingsState> settings;
        std::unique_ptr<SettingsViewSelector> selector;

        void SetUp() override
        {
            // Without stored properties the cached values fall back to their defaults, which is
            // where the tests expect to start.
            settings->getState().removeAllProperties (nullptr);
            controller = std::make_unique<AppActions> (&online);
            controller->attachEditor (services.get());
            selector = std::make_unique<SettingsViewSelector>();
            ActionComponent::setActionsAndInit (*selector, controller.get());
            selector->setBounds (0, 0, 303, 500);
            test::flushMessages();
        }

        void TearDown() override
        {
            // The pages hold a pointer to the controller, so they go first. The editor services
            // are then detached while the controller still exists to be told.
            selector.reset();
            controller->detachEditor (services.get());
            controller.reset();
            settings->getState().removeAllProperties (nullptr);
            SettingsState::getSettingsFile().deleteFile();
            test::flushMessages();
        }

        GeneralSettingsView& general() { return selector->generalPage; }
        LayoutState& layout() { return *controller->getModel().getLayoutState(); }
    };
} // namespace

TEST_F (SettingsPages, ATogglesClickFlipsTheStoredValueSavesAtOnceAndTheTickFollowsTheSettings)
{
    auto& page = general();
    // The rows hold references to the live toggles and cached values, so the checks after a click
    // see the new state and not a copy taken when the table was built.
    const struct
    {
        juce::ToggleButton& toggle;
        juce::CachedValue<bool>& setting;
        juce::Identifier key;
    } cases[] = {
        { page.autoPlayToggle, settings->autoPlay, SettingsState::autoPlayId },
        { page.tooltipsToggle, settings->showTooltips, SettingsState::showTooltipsId },
        { page.autoUpdateToggle, settings->autoCheckForUpdates, SettingsState::autoCheckForUpdatesId },
        { page.zeroLatencyToggle, settings->zeroLatency, SettingsState::zeroLatencyId },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (c.toggle.getToggleState()) << c.key.toString() << " shows its default";
        click (c.toggle);
        test::flushMessages();
        EXPECT_FALSE (c.setting.get()) << c.key.toString();
        EXPECT_EQ (storedValue (c.key), "0") << c.key.toString() << " saved at once";
        EXPECT_FALSE (c.toggle.getToggleState()) << c.key.toString();

        // Changed elsewhere: the tick follows; a click on the stale tick still
        // flips the stored value.
        c.setting = true;
        // The setting is now true while the tick is forced to false without telling anyone. A
        // handler that stored the flipped tick would write true; one that flips the stored value
        // writes false, as expected below.
        c.toggle.setToggleState (false, juce::dontSendNotification);
        click (c.toggle);
        test::flushMessages();
        EXPECT_FALSE (c.setting.get()) << c.key.toString();
        EXPECT_FALSE (c.toggle.getToggleState()) << c.key.toString();
    }
    // The clicks in the loop reached this toggle although it is hidden, since triggerClick goes
    // straight to the button and needs nothing on screen.
    EXPECT_FALSE (page.zeroLatencyToggle.isVisible()) << "built, never shown";
    EXPECT_EQ (page.tooltipsToggle.getY(), 65) << "the hidden row takes no room";
}

TEST_F (SettingsPages, ASettingsFileDeletedOrMadeReadOnlyWhileThePageIsOpenIsWrittenAgain)
{
    const auto file = SettingsState::getSettingsFile();
    // deleteFile also reports success for a file that doesn't exist, so without this save the test
    // could go on without having deleted anything.
    settings->save();
    ASSERT_TRUE (file.deleteFile());
    click (general().autoPlayToggle);
    EXPECT_EQ (storedValue (SettingsState::autoPlayId), "0");

    // Auto-play is off in memory and on disk at this point. The next click turns it on, so a write
    // that failed would show as a "0" left in the file.
    ASSERT_TRUE (file.setReadOnly (true));
    click (general().autoPlayToggle);
    EXPECT_TRUE (settings->autoPlay.get());
    EXPECT_TRUE (general().autoPlayToggle.getToggleState());
    EXPECT_EQ (storedValue (SettingsState::autoPlayId), "1");
    // Some platforms refuse to delete a read-only file, so write access is given back before
    // TearDown removes it.
    file.setReadOnly (false);
}

TEST_F (SettingsPages, TheAnalyticsToggleTellsTheAnalyticsBeforeSettingsAreSaved)
{
    // Gives the recorder a real file to read. Without one its text would be empty, and the check
    // that "0" is not yet in it would hold for no reason.
    settings->save();
    click (general().analyticsToggle);
    ASSERT_EQ (online.analyticsChoices, std::vector<bool> { false });
    EXPECT_FALSE (online.fileWhenTold.contains ("sendAnalytics=\"0\"")) << online.fileWhenTold;
    EXPECT_EQ (storedValue (SettingsState::sendAnalyticsId), "0");
    test::flushMessages();
    EXPECT_FALSE (general().analyticsToggle.getToggleState());
}

TEST_F (SettingsPages, ResetWarningsWritesAskEveryTimeAndSaysSoEveryTime)
{
    // Starts from the choice that asks nothing. In the second round the value is already 3, yet
    // the message has to come again, so the overlay's count must go from 1 to 2.
    settings->tagDeleteAlways = SettingsState::tagDeleteWithoutAsking;
    for (int shown = 1; shown <= 2; ++shown)
    {
        click (general().resetWarningsButton);
        EXPECT_EQ (settings->tagDeleteAlways.get(), 3);
        EXPECT_EQ (storedValue (SettingsState::tagDeleteAlwaysId), "3");
        EXPECT_EQ (services.overlay.getTitle(), "Warnings reset");
        EXPECT_EQ (services.overlay.body, "You will now be asked before any applicable action for confirmation.");
        EXPECT_EQ (services.overlay.flags, 0x1);
        EXPECT_EQ (services.overlay.width, 540);
        EXPECT_EQ (services.overlay.minHeight, 195);
        EXPECT_EQ (services.overlay.shows, shown);
    }
}

TEST_F (SettingsPages, CheckNowAsksTheSiteAndSaysUpToDateOrShowsTheUpdateDialog)
{
    auto& server = softwareSite.emplace();
    // Set before the first check, and put back when the test's scope ends.
    const test::ScopedEnvironmentVariable site ("VEXA_SOFTWARE_SITE", server.baseUrl());
    auto& updater = controller->getWindowCommands().getUpdater();
    // The check must still be running straight after the click, which shows that the click didn't
    // wait for the reply. The loop is then run until the updater is done. The result is handed
    // back because a fatal gtest assertion needs a function returning void, so the callers do the
    // asserting.
    const auto checkNow = [&]
    {
        click (general().checkNowButton);
        EXPECT_TRUE (updater.isChecking()) << "the site is read off the message thread";
        return test::runMessageLoopUntil ([&updater]
                                          { return ! updater.isChecking(); });
    };

    // The site offers the very version that is running, so the check ends in a message and no
    // dialog.
    server.setReply ("/tonalith/vexa.version", Updater::currentVersionText);
    ASSERT_TRUE (checkNow());
    EXPECT_EQ (services.overlay.shows, 1);
    EXPECT_EQ (services.overlay.getTitle(), "Already up to date");
    EXPECT_TRUE (services.shownComponents.empty());

    // Now the site names another version and has one line of release notes, which is the single
    // note line the dialog reports further down.
    server.setReply ("/tonalith/vexa.version", "1.6.0");
    server.setReply ("/tonalith/releasenotes.php", "Faster scans");
    ASSERT_TRUE (checkNow());
    // The count is never reset, so the 1 left by the first check means that this one added no
    // message.
    EXPECT_EQ (services.overlay.shows, 1) << "no message beside the dialog";
    ASSERT_EQ (services.shownComponents.size(), 1u);
    EXPECT_EQ (services.shownComponents[0].title, "An update is available!");
    auto* dialog = dynamic_cast<UpdateContent*> (services.shownComponents[0].content);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle().getText(), "Version 1.6.0 is available for download.");
    EXPECT_EQ (dialog->getNumNoteLines(), 1);

    click (general().autoUpdateToggle);
    EXPECT_FALSE (updater.isChecking()) << "the automatic-check switch only stores the choice";
}

TEST_F (SettingsPages, EditShortcutsReusesItsEditorUntilTheKeyMapChanges)
{
    // Each command manager owns its own key mapping set, so handing the controller another manager
    // is what changes the key map.
    juce::ApplicationCommandManager first, second;
    controller->setCommandManager (&first);
    click (general().editShortcutsButton);
    click (general().editShortcutsButton);
    ASSERT_EQ (services.shownComponents.size(), 2u);
    // The same address in both showings means that the second click built no new editor.
    EXPECT_EQ (services.shownComponents[0].content, services.shownComponents[1].content);
    EXPECT_EQ (services.shownComponents[0].title, "Edit keyboard shortcuts");
    EXPECT_EQ (services.shownComponents[0].flags, 0x1);
    EXPECT_EQ (services.shownComponents[0].content->getWidth(), 500);

    controller->setCommandManager (&second);
    click (general().editShortcutsButton);
    ASSERT_EQ (services.shownComponents.size(), 3u);
    auto* editor = dynamic_cast<juce::KeyMappingEditorComponent*> (services.shownComponents[2].content);
    ASSERT_NE (editor, nullptr);
    // Compares addresses, not contents: two fresh mapping sets could look alike, and an editor
    // still bound to the first manager would go unnoticed.
    EXPECT_EQ (&editor->getMappings(), second.getKeyMappings());
    // Both managers are locals and are gone before TearDown runs, so the controller must let go of
    // the pointer here.
    controller->setCommandManager (nullptr);
}

TEST_F (SettingsPages, HoverWritesTheHelpAPressKeepsItAndLeavingClearsIt)
{
    // A page that is initialised but never given a controller. Hovering over it has to be harmless
    // and leave the shared help text alone.
    GeneralSettingsView unbound;
    unbound.init();
    unbound.resetWarningsButton.setState (juce::Button::buttonOver);
    EXPECT_EQ (layout().helpParameter.get(), "") << "no controller, no help";

    auto& button = general().resetWarningsButton;
    // setState tells the button's listeners at once, so hovering can be played without a mouse,
    // and the help can be read without a flush.
    button.setState (juce::Button::buttonOver);
    EXPECT_EQ (layout().helpParameter.get(), "Reset Warnings");
    EXPECT_EQ (layout().helpText.get(), "Reset warnings so that you are asked every time before an applicable action.");
    button.setState (juce::Button::buttonDown);
    EXPECT_EQ (layout().helpParameter.get(), "Reset Warnings");
    // Going from over to down kept the help; only the return to normal clears it, both the title
    // and the text.
    button.setState (juce::Button::buttonNormal);
    EXPECT_EQ (layout().helpParameter.get(), "");
    EXPECT_EQ (layout().helpText.get(), "");
}

TEST_F (SettingsPages, OnlyALeftClickOnTheOtherTabSwitchesThePage)
{
    EXPECT_TRUE (general().isVisible());
    EXPECT_FALSE (selector->databasePage.isVisible());
    // The selector is 500 high and the page starts at 34, which leaves 500 - 34 = 466.
    EXPECT_EQ (general().getBounds(), juce::Rectangle<int> (0, 34, 303, 466));

    // The flag in the layout state picks the page: true shows the general page, false the database
    // page. A release of the right button must leave it as it is.
    test::releaseMouseOver (*selector, selector->databaseTab, { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    test::flushMessages();
    EXPECT_TRUE (layout().settingsOrHelp.get());

    test::releaseMouseOver (*selector, selector->databaseTab, { 5, 5 });
    test::flushMessages();
    EXPECT_FALSE (layout().settingsOrHelp.get());
    EXPECT_TRUE (selector->databasePage.isVisible());
    EXPECT_FALSE (general().isVisible());
    // The tab of the page on show has the lighter text, the other one the darker.
    EXPECT_EQ (selector->databaseTab.findColour (juce::Label::textColourId).getARGB(), 0xff999999u);
    EXPECT_EQ (selector->generalTab.findColour (juce::Label::textColourId).getARGB(), 0xff525252u);

    // Switches back through the window commands and not the tabs, so the selector has to follow
    // the state whoever changes it.
    controller->getWindowCommands().selectSettingsPage();
    test::flushMessages();
    EXPECT_TRUE (general().isVisible());
}

TEST_F (SettingsPages, APageShorterThanItsLayoutSqueezesItsLowerControls)
{
    general().setSize (303, 150);
    EXPECT_EQ (general().autoPlayToggle.getY(), 41);
    // The button starts at 147 and the page ends at 150, so 3 of its 24 pixels or so remain.
    // Controls further down get no height at all, never a negative one.
    EXPECT_EQ (general().resetWarningsButton.getBounds(), juce::Rectangle<int> (30, 147, 160, 3));
    EXPECT_EQ (general().checkNowButton.getHeight(), 0);
    // Growing the page again restores the full layout, with nothing left over from the squeeze:
    // the heading at 203, the toggle 20 below it at 223 and the button 25 below that at 248.
    general().setSize (303, 400);
    EXPECT_EQ (general().getUpdatesHeadingY(), 203);
    EXPECT_EQ (general().autoUpdateToggle.getY(), 223);
    EXPECT_EQ (general().checkNowButton.getBounds(), juce::Rectangle<int> (30, 248, 160, 24));
}

TEST_F (SettingsPages, TheDatabasePageOpensTagManagementAndTheDownloadFolderChooserAndFeedsTheHelp)
{
    auto& page = selector->databasePage;
    click (page.restoreTagsButton);
    EXPECT_EQ (services.managementTitle, "Tag management");

    // The chooser starts at the download folder; the chosen one is stored and shown.
    const test::TempFolder folders;
    const auto before = folders / "Before", chosen = folders / "Chosen";
    // Only the folder to be chosen is created. The other exists just as a stored path, and the
    // chooser is still expected to start there.
    chosen.createDirectory();
    settings->contentDownloadPath = before.getFullPathName();
    // Queued before the click, because the fake chooser takes its answer from this list.
    services.folderChoices.push_back ({ chosen });
    click (page.downloadFolderButton);
    ASSERT_EQ (services.chooserStarts.size(), 1);
    EXPECT_EQ (services.chooserStarts[0], before);
    EXPECT_EQ (settings->contentDownloadPath.get(), chosen.getFullPathName());
    EXPECT_EQ (storedValue (SettingsState::contentDownloadPathId), chosen.getFullPathName());

    // Hands the page a mouse event made by hand. The position is the same empty point each time,
    // so the page can tell the targets apart only by the component named in the event.
    const auto move = [&page] (juce::Component& over)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &over, &over,
                                      now, {}, now, 0, false);
        page.mouseMove (event);
    };
    // The choice and the path label share one help entry, but only the choice counts as hovered. A
    // move over the bare page clears the help.
    move (page.renderLocationChoice);
    EXPECT_EQ (layout().helpParameter.get(), "Rendered File Location");
    EXPECT_TRUE (page.isRenderChoiceHovered());
    move (page.renderPathLabel);
    EXPECT_EQ (layout().helpParameter.get(), "Rendered File Location");
    EXPECT_FALSE (page.isRenderChoiceHovered());
    move (page);
    EXPECT_EQ (layout().helpParameter.get(), "");

    // The label is 303 - 31 = 272 wide and starts at 28, so it ends at 300, 3 pixels short of the
    // page's edge.
    EXPECT_EQ (page.renderPathLabel.getBounds(), juce::Rectangle<int> (28, 195, 303 - 31, 15));
    EXPECT_EQ (page.rescanKeysButton.getBounds(), juce::Rectangle<int> (30, 310, 160, 25));
    EXPECT_TRUE (page.rescanKeysButton.isEnabled()) << "until the first library message";
}

//==============================================================================
TEST_F (SettingsPages, TheDeveloperPagesTestToastsOneOfEachKind)
{
    // This page is not one of the selector's, so it is bound to the controller by hand. As a local
    // it is gone before TearDown destroys the controller.
    DebugView page;
    ActionComponent::setActionsAndInit (page, controller.get());
    // The order of the clicks is the order of the recorded toasts, which are matched by index with
    // the table below.
    for (auto* button : { &page.infoToastButton, &page.successToastButton, &page.warningToastButton,
                          &page.errorToastButton })
        click (*button);

    ASSERT_EQ (services.toasts.size(), 4u);
    const struct
    {
        int type;
        const char* text;
        int flags;
        const char* first;
        const char* second;
    } expected[] = {
        { 1, "This is a notification!", 0x1, "Yes", "No" },
        { 2, "This is a success message with a really quite long message body that will span several lines or "
             "more!\nClick to dismiss.",
          0x2, "Yes", "No" },
        { 3, "This is a warning with a single button", 0x4, "OK", "No" },
        { 4, "Something went wrong, would you like to panic?", 0xc, "Yes", "No" },
    };
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& toast = services.toasts[i];
        EXPECT_EQ (toast.type, expected[i].type);
        EXPECT_EQ (toast.text, expected[i].text);
        EXPECT_EQ (toast.flags, expected[i].flags);
        EXPECT_EQ (toast.firstButtonText, expected[i].first);
        EXPECT_EQ (toast.secondButtonText, expected[i].second);
        // Fatal, because the next line calls it and an empty std::function would throw. The call
        // itself shows that an answer can be handled while the page is alive.
        ASSERT_TRUE (toast.onAnswer != nullptr);
        toast.onAnswer (toast.firstButtonText);
    }
}

TEST_F (SettingsPages, LoadTuningRefusesWhatIsNoTuningWithAMessageAndKeepsTheTuningBefore)
{
    DebugView page;
    ActionComponent::setActionsAndInit (page, controller.get());
    test::TempFolder folder;

    // A one-second DC sample played one-shot, so a note's length shows its pitch.
    test::SamplerRig rig;
    rig.sampler.setMidiPlaybackMode (1);
    // 44100 frames at 44100 Hz last one second at the sample's own pitch. The constant level has
    // no quiet stretch that could be mistaken for the end.
    ASSERT_TRUE (rig.load (*test::makeItem (test::writeWav (folder / "dc.wav", 44100.0, 1, 44100, test::constant (0.5f)))));
    controller->getSamplerActions().setSampler (&rig.sampler);

    const auto damaged = folder.get().getChildFile ("damaged.scl");
    damaged.replaceWithText ("! damaged\n3\n100.0\nnot a pitch\n");
    const auto binary = folder.get().getChildFile ("binary.scl");
    juce::MemoryBlock noise;
    // The length is passed because the bytes begin with a zero, which would end a C string at
    // once. In all, 4096 * 4 = 16384 bytes are written.
    for (int i = 0; i < 4096; ++i)
        noise.append ("\x00\xff\x13\x80", 4);
    binary.replaceWithData (noise.getData(), noise.getSize());
    const auto huge = folder.get().getChildFile ("huge.scl");
    // resize_file needs an existing file. It then sets the length to 1 GiB without the test having
    // to write the data, and the LL keeps the product in 64 bits.
    huge.create();
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 1024LL * 1024 * 1024);
    // Three notes to the octave: the third above the reference sounds an octave up.
    const auto good = folder.get().getChildFile ("good.scl");
    good.replaceWithText ("! good.scl\ngood\n3\n150.0\n300.0\n2/1\n");

    // Loaded first, so that there is a tuning in place for the refused files to leave untouched.
    page.loadTuning (good);
    EXPECT_EQ (services.overlay.shows, 0) << "a tuning that loads says nothing";

    int shows = 0;
    // Four ways to be no tuning: text with a line that is no pitch, raw bytes, a file far too
    // large and a folder.
    for (const auto& refused : { damaged, binary, huge, folder.get() })
    {
        // The counter is unsigned, so the difference stays right even if it wraps between the two
        // readings. The one-second limit would catch a loader that reads the huge file to its end.
        const auto started = juce::Time::getMillisecondCounter();
        page.loadTuning (refused);
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u) << refused.getFileName();
        // Counts up by one for each refusal, so both a missing message and a doubled one fail.
        EXPECT_EQ (services.overlay.shows, ++shows) << refused.getFileName();
        EXPECT_EQ (services.overlay.getTitle(), "Tuning not loaded");
        EXPECT_TRUE (services.overlay.body.endsWith (refused.getFullPathName()));
    }

    // In the loaded scale the third step is 2/1, so the sample runs at double speed and lasts
    // 44100 / 2 = 22050 frames. Three ordinary semitones would leave about 37080, so a fall back
    // to equal temperament would show.
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, TuningTable::referenceNote + 3, (juce::uint8) 127), 0);
    EXPECT_EQ (rig.playedLength (44100), 22050) << "the sampler still plays the tuning loaded before";
    // The rig is a local and goes before the controller does, so the controller must not keep its
    // sampler.
    controller->getSamplerActions().setSampler (nullptr);
}

} // namespace vexa
