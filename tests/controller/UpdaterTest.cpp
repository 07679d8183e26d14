#include "controller/Updater.h"

#include "controller/OnlineServices.h"
#include "online/WebPageOpener.h"
#include "platform/MainLog.h"
#include "state/LayoutState.h"
#include "state/SettingsState.h"
#include "support/ChangeCounter.h"
#include "support/RecordingEditorServices.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StoreTestServer.h"
#include "support/TestHelpers.h"
#include "ui/online/UpdateContent.h"

#include <gtest/gtest.h>

namespace vexa
{

using namespace test;

namespace
{
    struct RecordingEvents : OnlineServices
    {
        void logEvent (int eventType, const juce::var& data) override { events.push_back ({ eventType, data }); }
        void restoreSession() override {}
        void shutdownDownloads() override {}

        // Pairs of event type and data, in the order they were logged.
        std::vector<std::pair<int, juce::var>> events;
    };

    // Builds the real dialog and keeps the offer it was given.
    struct DialogEditor : RecordingEditorServices
    {
        std::unique_ptr<juce::Component> createUpdateContent (UpdateOffer offer) override
        {
            // Copied before the next line moves the offer into the dialog; the other way round an
            // emptied offer would be recorded.
            offers.push_back (offer);
            return std::make_unique<UpdateContent> (std::move (offer));
        }

        std::vector<UpdateOffer> offers;
    };

    class UpdaterTest : public ::testing::Test
    {
    protected:
        // The settings object is shared and can outlive a test. One test flips this setting, so it
        // is put back on both before and after each.
        UpdaterTest() { settings->autoCheckForUpdates = true; }
        ~UpdaterTest() override { settings->autoCheckForUpdates = true; }

        // The updater works on members of the fixture, so it must not outlive the test body. The
        // layout and the editor are handed over as functions that it can call when it needs them.
        std::unique_ptr<Updater> makeUpdater()
        {
            return std::make_unique<Updater> (Updater::Services { [this]
                                                                  { return &layout; },
                                                                  *settings, *log, &events,
                                                                  [this]() -> EditorServices*
                                                                  { return &editor.get(); },
                                                                  dataFolder.get() });
        }

        // Serves the version document and the release notes.
        void serve (const std::string& version, const std::string& notes = {})
        {
            server.setReply ("/tonalith/vexa.version", version);
            server.setReply ("/tonalith/releasenotes.php", notes);
        }

        // Runs the message loop for up to 20 seconds. The result is false if the check is still
        // going on then, so callers assert it before they look at anything else.
        bool finish (Updater& updater)
        {
            return runMessageLoopUntil ([&updater]
                                        { return ! updater.isChecking(); },
                                        20000);
        }

        StoreTestServer server;
        // Needs the server's address and so comes after it. Members are destroyed in reverse
        // order, which drops the variable before the server stops.
        ScopedEnvironmentVariable site { "VEXA_SOFTWARE_SITE", server.baseUrl() };
        TempFolder dataFolder;
        // The tree behind the layout, kept apart so that a test can ask whether a property was
        // ever written.
        juce::ValueTree node { LayoutState::Ids::LAYOUT };
        LayoutState layout { node, nullptr };
        juce::SharedResourcePointer<SettingsState> settings;
        juce::SharedResourcePointer<MainLog> log;
        RecordingEvents events;
        DialogEditor editor;
    };
} // namespace

TEST_F (UpdaterTest, TheBackgroundCheckOnlySetsTheFlag)
{
    struct Case
    {
        std::string document;
        bool offered;
    };

    // The running version is 1.5.2. Parts compare as numbers, so 1.5.10 is newer than 1.5.2. A
    // beta of 1.6.0 is offered but a beta of 1.5.2 is not, line ends are ignored, and a text with
    // too few or too many parts offers nothing. A part too large for 32 bits still counts as
    // newer.
    const Case cases[] = { { "1.5.2", false }, { "1.5.3", true }, { "1.6.0", true }, { "1.5.10", true }, { "1.6.0.beta2", true }, { "1.5.2.beta3", false }, { "1.5.3\r\n", true }, { "1.5.2\n", false }, { "garbage", false }, { "1.5", false }, { "1.5.2.3.4", false }, { "99999999999.0.0", true }, { "", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.document);
        serve (c.document);
        // Starts as the opposite of what is expected, so a check that never writes the flag fails
        // in both directions.
        layout.updateAvailable = ! c.offered;
        auto updater = makeUpdater();
        updater->checkForUpdates (false);
        ASSERT_TRUE (finish (*updater));
        EXPECT_EQ (layout.updateAvailable.get(), c.offered);
        EXPECT_EQ (editor.shownComponents.size(), 0u);
        EXPECT_EQ (editor.overlay.shows, 0);
    }

    const auto requests = server.requestsTo ("/tonalith/vexa.version");
    ASSERT_FALSE (requests.empty());
    // The request carries one nocache parameter.
    EXPECT_EQ (requests.back().params.count ("nocache"), 1u);
}

// Every view of the layout hears a change of it; a check that leaves the flag
// as it was, never set before included, tells them nothing.
TEST_F (UpdaterTest, ABackgroundCheckThatLeavesTheFlagAsItWasChangesNothingInTheLayout)
{
    serve ("1.5.2");
    for (const auto* site : { "answered", "refused" })
    {
        SCOPED_TRACE (site);
        // Overrides the fixture's variable for one round; in the "answered" round it sets the same
        // address again.
        const ScopedEnvironmentVariable refused ("VEXA_SOFTWARE_SITE", juce::String (site) == "refused"
                                                                           ? StoreTestServer::refusedUrl()
                                                                           : server.baseUrl());
        // A flag that was never written reads as false. Writing false would still add the property
        // and notify the views, which is what this test rules out. The second round also shows
        // that the first one left nothing behind.
        ASSERT_FALSE (node.hasProperty (LayoutState::Ids::updateAvailable));
        ChangeCounter changes (layout);
        auto updater = makeUpdater();
        updater->checkForUpdates (false);
        ASSERT_TRUE (finish (*updater));
        EXPECT_EQ (changes.settle(), 0);
        EXPECT_FALSE (layout.updateAvailable.get());
    }

    // The counterpart: the same counter does notice a flag that changes, so the zeros above mean
    // something.
    serve ("1.5.3");
    ChangeCounter changes (layout);
    auto updater = makeUpdater();
    updater->checkForUpdates (false);
    ASSERT_TRUE (finish (*updater));
    EXPECT_GT (changes.settle(), 0) << "an update found changed nothing";
}

TEST_F (UpdaterTest, AnInteractiveCheckSaysUpToDateOnlyWhenTheSiteAnswered)
{
    serve ("1.5.2");
    auto updater = makeUpdater();
    updater->checkForUpdates (true);
    ASSERT_TRUE (finish (*updater));
    EXPECT_EQ (editor.overlay.getTitle(), "Already up to date");
    EXPECT_EQ (editor.overlay.body,
               "You have the latest version of the Vexa Tonalith (1.5.2).\nNo updates are available at this time.");
    EXPECT_EQ (editor.overlay.flags, 0x1);
    EXPECT_EQ (editor.overlay.width, 540);
    EXPECT_EQ (editor.overlay.minHeight, 195);

    // Hides the fixture's address until the end of the test. Nothing answers at the new one, so
    // the user must not be told that the version is the latest.
    const ScopedEnvironmentVariable refused ("VEXA_SOFTWARE_SITE", StoreTestServer::refusedUrl());
    auto offline = makeUpdater();
    offline->checkForUpdates (true);
    ASSERT_TRUE (finish (*offline));
    EXPECT_EQ (editor.overlay.getTitle(), "Could not check for updates");
    EXPECT_TRUE (editor.shownComponents.empty());
}

TEST_F (UpdaterTest, AStalledSiteNeverBlocksTheMessageThread)
{
    server.setReply ("/tonalith/vexa.version", "1.6.0", StoreTestServer::Fault::stall);
    auto updater = makeUpdater();

    const auto started = juce::Time::getMillisecondCounter();
    updater->checkForUpdates (true);
    // The call only starts the check. The unsigned difference stays right even if the millisecond
    // counter wraps round in between.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);

    // The loop keeps running meanwhile, and the answer comes within the bound.
    auto ticks = 0;
    const auto whileChecking = [&]
    {
        // Each poll posts a message, and only a running loop counts it. More than ten show that
        // the thread kept dispatching while the site was silent.
        juce::MessageManager::callAsync ([&ticks]
                                         { ++ticks; });
        return ! updater->isChecking();
    };
    // The updater has to give up by itself within its own bound; the 5 seconds on top allow for a
    // slow machine.
    ASSERT_TRUE (runMessageLoopUntil (whileChecking, Updater::checkBoundMs + 5000));
    EXPECT_GT (ticks, 10);
    EXPECT_EQ (editor.overlay.getTitle(), "Could not check for updates");
    // Lets the held request go before the fixture takes the server down.
    server.releaseStalls();
}

TEST_F (UpdaterTest, TheDialogLaysOutItsNotes)
{
    struct Case
    {
        std::string notes;
        int lines;
        bool notesLink;
        int downloadY, toggleY, cancelY, height;
    };

    // The download link sits at 40 plus 20 for each note line, plus 20 more when the release notes
    // link is shown: two lines give 40 + 40 = 80, six with the link 40 + 120 + 20 = 180. The
    // toggle is 61 below it, the cancel button 65, and the content ends 96 below it, so 180 gives
    // 241, 245 and 276. Six lines are the most, however long the notes are.
    const Case cases[] = {
        { "", 0, false, 40, 101, 105, 136 },
        { "a\nb\nc\nd\ne\nf", 6, true, 180, 241, 245, 276 },
        { "a\n\nb\nc\r\nd\ne\nf\ng", 6, true, 180, 241, 245, 276 },
        { "one\ntwo", 2, false, 80, 141, 145, 176 },
        { juce::String::repeatedString ("line\n", 10000).toStdString(), 6, true, 180, 241, 245, 276 },
    };

    for (const auto& c : cases)
    {
        // The last case is 50,000 characters long, so the trace shows only its beginning.
        SCOPED_TRACE (c.notes.substr (0, 40));
        serve ("1.6.0", c.notes);
        auto updater = makeUpdater();
        updater->checkForUpdates (true);
        ASSERT_TRUE (finish (*updater));
        // Null when there is no dialog or it holds another kind of component; the next check stops
        // the test before it is used.
        auto* content = dynamic_cast<UpdateContent*> (updater->getPromptContent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (editor.shownComponents.back().title, "An update is available!");
        EXPECT_EQ (editor.shownComponents.back().flags, 0);
        EXPECT_EQ (editor.shownComponents.back().width, 540);
        // The height asked of the editor stays at 195, while the content's own height runs from
        // 136 to 276 in these cases.
        EXPECT_EQ (editor.shownComponents.back().height, 195);
        EXPECT_EQ (content->getTitle().getText(), "Version 1.6.0 is available for download.");
        EXPECT_EQ (content->getNumNoteLines(), c.lines);
        EXPECT_EQ (content->getReleaseNotesLink().isVisible(), c.notesLink);
        if (c.notesLink)
        {
            EXPECT_EQ (content->getReleaseNotesLink().getY(), 140);
        }
        EXPECT_EQ (content->getDownloadLink().getY(), c.downloadY);
        EXPECT_EQ (content->getAutoCheckToggle().getY(), c.toggleY);
        EXPECT_EQ (content->getCancelButton().getY(), c.cancelY);
        EXPECT_EQ (content->getCancelButton().getRight(), 514);
        EXPECT_EQ (content->getHeight(), c.height);
        EXPECT_EQ (content->getWidth(), 540);
    }

    const auto notes = server.requestsTo ("/tonalith/releasenotes.php");
    ASSERT_FALSE (notes.empty());
    // The notes are asked for by the offered version, not the running one.
    EXPECT_EQ (notes.back().params.find ("version")->second, "1.6.0");
    EXPECT_EQ (notes.back().params.find ("format")->second, "txt");
}

TEST_F (UpdaterTest, DownloadingTakesTheOfferAndLogsItsEvent)
{
    serve ("1.6.0", "fixed things");
    // Set up front, so that the download has a flag to clear.
    layout.updateAvailable = true;
    auto updater = makeUpdater();
    updater->checkForUpdates (true);
    ASSERT_TRUE (finish (*updater));
    auto* content = dynamic_cast<UpdateContent*> (updater->getPromptContent());
    ASSERT_NE (content, nullptr);

    std::vector<juce::String> opened;
    // Catches the addresses for the rest of the test, so no browser opens. It writes to the list
    // above, which must therefore be declared first.
    const WebPageOpener::ScopedHandler recorder ([&opened] (const juce::String& address)
                                                 { opened.push_back (address); });

    // The toggle flips the stored setting each time.
    content->getAutoCheckToggle().triggerClick();
    ASSERT_TRUE (flushMessages());
    EXPECT_FALSE (settings->autoCheckForUpdates.get());
    EXPECT_FALSE (content->getAutoCheckToggle().getToggleState());
    content->getAutoCheckToggle().triggerClick();
    ASSERT_TRUE (flushMessages());
    EXPECT_TRUE (settings->autoCheckForUpdates.get());

    // Marked as showing by hand, so that closing it is visible as a change to false.
    editor.overlay.showing = true;
    content->getDownloadLink().triggerClick();
    ASSERT_TRUE (flushMessages());
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], server.baseUrl() + "/tonalith/download.php?platform=win&version=1.6.0");
    EXPECT_FALSE (layout.updateAvailable.get());
    EXPECT_FALSE (editor.overlay.showing);
    ASSERT_EQ (events.events.size(), 1u);
    EXPECT_EQ (events.events[0].first, 4);
    EXPECT_TRUE (events.events[0].second.isVoid());

    content->getReleaseNotesLink().triggerClick();
    ASSERT_TRUE (flushMessages());
    ASSERT_EQ (opened.size(), 2u);
    EXPECT_EQ (opened[1], server.baseUrl() + "/tonalith/releasenotes.php");
    // Still the one event of the download: opening the release notes logs nothing.
    EXPECT_EQ (events.events.size(), 1u);

    // The download closed the overlay, so it is marked as showing again for the cancel button.
    editor.overlay.showing = true;
    content->getCancelButton().triggerClick();
    ASSERT_TRUE (flushMessages());
    EXPECT_FALSE (editor.overlay.showing);
}

TEST_F (UpdaterTest, TheAlwaysReadyMarkerOffersTheUpdateEvenOffline)
{
    // An empty file is enough. It is in place before the updater is made, and the refused address
    // below ensures that the offer can't come from the site.
    dataFolder.get().getChildFile (Updater::alwaysReadyMarker).create();
    const ScopedEnvironmentVariable refused ("VEXA_SOFTWARE_SITE", StoreTestServer::refusedUrl());
    auto updater = makeUpdater();
    EXPECT_TRUE (updater->isAlwaysReady());

    updater->checkForUpdates (false);
    ASSERT_TRUE (finish (*updater));
    // No version was received, yet the flag goes on: the marker alone decides.
    EXPECT_TRUE (layout.updateAvailable.get());

    updater->checkForUpdates (true);
    ASSERT_TRUE (finish (*updater));
    EXPECT_NE (updater->getPromptContent(), nullptr);
}

TEST_F (UpdaterTest, TheStableVersionIsOfferedUnlessItIsOlder)
{
    serve ("1.6.0");
    auto updater = makeUpdater();
    updater->checkForUpdates (true);
    ASSERT_TRUE (finish (*updater));
    EXPECT_EQ (updater->getVersionToOffer().text, "1.6.0");
    // Both codes fit major x 100000 + minor x 1000 + patch: 1.6.0 gives 100000 + 6000 + 0 =
    // 106000, and 1.5.2 gives 100000 + 5000 + 2 = 105002.
    EXPECT_EQ (updater->getLatest().code, 106000);
    EXPECT_EQ (updater->getCurrent().code, 105002);
}

TEST (WebPageOpener, OpensOnlyWebAddresses)
{
    std::vector<juce::String> opened;
    const WebPageOpener::ScopedHandler recorder ([&opened] (const juce::String& address)
                                                 { opened.push_back (address); });

    // Only http and https pass, in either letter case, and a scheme without a host is refused.
    // Local paths, scripts and other schemes must not reach the system.
    const std::pair<const char*, bool> cases[] = { { "https://shop.example/pack", true },
                                                   { "HTTP://shop.example", true },
                                                   { "file:///etc/passwd", false },
                                                   { "javascript:alert(1)", false },
                                                   { "https://", false },
                                                   { "", false },
                                                   { "ftp://x.example", false },
                                                   { "/tmp/x", false } };
    for (const auto& [address, allowed] : cases)
    {
        SCOPED_TRACE (address);
        EXPECT_EQ (WebPageOpener::open (address), allowed);
    }
    // The return values alone don't show what was opened: only the two allowed addresses may have
    // reached the handler.
    EXPECT_EQ (opened.size(), 2u);
}

} // namespace vexa
