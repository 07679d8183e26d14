/*
 * Tests the strip that presents one store pack, the ring that draws download progress, and the
 * download and cancel controls of the sample view. The fixture tests drive the real editor against
 * a local server: showStrip() logs in, ties the generated library's pack to a product and opens
 * the strip, and remotePackSample() relies on that setup when it points the pack's files at the
 * same server. Server replies are set before the action that requests them, and the tests then
 * pump the message loop until the expected state appears. The single test without the fixture
 * steps the ring's timer by hand.
 */
#include "StoreViewsFixture.h"

#include "state/LocationFilterState.h"
#include "support/DatabaseTestHelpers.h"
#include "state/SampleListModel.h"
#include "controller/DownloadLocation.h"
#include "controller/SampleSelectionActions.h"
#include "platform/MainLog.h"
#include "ui/online/DownloadProgress.h"
#include "ui/sampleview/SampleView.h"
#include "ui/support/MouseEvents.h"

namespace vexa
{

namespace
{
    using Fault = test::StoreTestServer::Fault;

    struct ProductInfoTest : test::StoreViewsFixture
    {
        // Sits between products 501 and 503 in the reply, so a strip that simply took the first or
        // last product would show the wrong title.
        static constexpr juce::int64 packId = 502;

        // Logged in with three packs, the generated library's pack bound to
        // the second, which is shown in the strip.
        ProductInfoView& showStrip (const std::string& genres = R"([{"name": "House", "url": "https://shop.example/house"}])")
        {
            // The reply goes in before the login, so that whatever asks for the products once the
            // account is logged in finds it.
            server.setReply (StoreAccount::productsPath,
                             productsReply ({ product (501, "First"), product ((int) packId, "Second Pack", R"([{"name": "Label B", "url": "https://shop.example/b"}])", genres),
                                              product (503, "Third") }));
            loginDirectly();
            auto& panel = openAccountTab().getAccountPanel();
            EXPECT_TRUE (test::runMessageLoopUntil ([&panel]
                                                    { return ! panel.getBusyOverlay().isVisible(); },
                                                    20000));
            answerQuestions();
            pack = library->getSource (test::GeneratedLibrary::packSourceId);
            // The binding comes before showProductInfo(), so the strip opens on a product that
            // already has a source in the library. The pointer is kept in the fixture for tests
            // that change the source's status later.
            pack->setProductId (packId);
            actions().showProductInfo (packId);
            test::flushMessages();
            auto* strip = find<ProductInfoView> (*editor);
            EXPECT_NE (strip, nullptr);
            return *strip;
        }

        // The first sample of the pack, its download pointed at the server.
        std::shared_ptr<AudioLibraryItem> remotePackSample()
        {
            {
                // The inner scope gives the database writer back before the search below is run
                // again.
                auto writer = dataService->getDatabase();
                writer.database().exec ("UPDATE files SET download_url = '" + server.baseUrl().toStdString()
                                        + "/s/' || id WHERE source_id = " + std::to_string (test::GeneratedLibrary::packSourceId));
            }
            // Cached items may still carry the old address, so the cache is dropped before the
            // search is repeated. The address ends in the row's own id: the file with id 7 gets
            // "/s/7", the path under which the tests register their reply using getListId().
            actions().getSampleList().clearCache();
            actions().rerunSearch (true);
            test::flushMessages();
            return actions().getSampleList().getItem (0);
        }

        // Null until showStrip() has run.
        std::shared_ptr<FileSource> pack;
    };
} // namespace

TEST_F (ProductInfoTest, TheStripShowsTheChosenPackAndItsLinks)
{
    auto& strip = showStrip();
    EXPECT_TRUE (strip.isVisible());
    EXPECT_EQ (strip.getHeight(), 101);
    EXPECT_EQ (strip.getTitle(), "Second Pack");
    EXPECT_EQ (strip.getLabelTitle().getText(), "Label B");
    ASSERT_EQ (strip.getGenreTitles().size(), 1u);
    EXPECT_EQ (strip.getGenreTitles().front()->getText(), "House");
    EXPECT_EQ (strip.getTooltip(), "Second Pack\nLabel B");
    // The genre starts at a fixed distance after the label, whose width depends on its text. The
    // expected position is therefore computed from the measured width instead of being a fixed
    // pixel.
    EXPECT_EQ (strip.getGenreTitles().front()->getX(), strip.getLabelTitle().getWidth() + 171);

    // The genre link is clicked before the label link, and the order of the addresses in opened
    // checked below depends on that.
    strip.getGenreTitles().front()->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                                               0.0f, 0.0f, 0.0f, 0.0f, 0.0f, strip.getGenreTitles().front().get(),
                                                               strip.getGenreTitles().front().get(), juce::Time::getCurrentTime(), {},
                                                               juce::Time::getCurrentTime(), 1, false));
    test::releaseMouseOver (strip, strip.getLabelTitle(), { 1, 1 });
    ASSERT_EQ (opened.size(), 2);
    // Only the beginning is compared, which leaves room for anything added to the end of the
    // address.
    EXPECT_TRUE (opened[0].startsWith ("https://shop.example/house"));
    EXPECT_TRUE (opened[1].startsWith ("https://shop.example/b"));

    // The close button hides the strip.
    strip.getCloseButton().triggerClick();
    // triggerClick() posts the click to the message queue, so nothing has changed until the queue
    // is run.
    test::flushMessages();
    EXPECT_FALSE (layout().showProductInfo.get());
    EXPECT_FALSE (strip.isVisible());
}

TEST_F (ProductInfoTest, ManyGenresShareTheRoomLeftAfterTheLabel)
{
    auto& strip = showStrip (R"([{"name": "Drum and Bass and Jungle and Breakbeat", "url": "https://g.example/1"},
                                  {"name": "Electronica and Downtempo and Ambient", "url": "https://g.example/2"},
                                  {"name": "Experimental Sound Design", "url": "https://g.example/3"}])");
    strip.setSize (500, 101);
    // showStrip() has already selected 502. Moving the selection to 501 first makes the following
    // showProductInfo() a change again, so that the genres are laid out for the new width.
    layout().selectedProductId = 501;
    actions().showProductInfo (packId);
    test::flushMessages();
    // Each genre has to fit into what those before it have left. With a strip 500 wide and a label
    // of 60 the room is 500 - 60 - 170 = 270; a first genre of 200 leaves 70 for the next. The
    // lower limit of 0 matters when the label alone takes more than 330, as the room then starts
    // out negative.
    auto room = strip.getWidth() - strip.getLabelTitle().getWidth() - 170;
    ASSERT_EQ (strip.getGenreTitles().size(), 3u);
    for (auto& genre : strip.getGenreTitles())
    {
        EXPECT_LE (genre->getWidth(), juce::jmax (0, room));
        room -= genre->getWidth();
    }
}

TEST_F (ProductInfoTest, TheDownloadLinksFollowTheSchedulersBusyState)
{
    auto& strip = showStrip();
    auto& downloads = store->getDownloads();
    EXPECT_TRUE (strip.getAllSamplesButton().isEnabled());
    EXPECT_TRUE (strip.getZipButton().isEnabled());

    // A pack archive on its way: both off, the archive link turns.
    downloads.setArchiveBaseUrl (server.baseUrl() + "/");
    // The stalled reply keeps the archive download unfinished until releaseStalls(), so the busy
    // state can be examined without racing against its end.
    server.setReply ("/zips/second.zip", "zip", Fault::stall);
    // The relative path is joined to the base address set above, whose trailing slash makes it
    // "/zips/second.zip", the path the server answers.
    downloads.downloadPackZip (packId, "zips/second.zip");
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip]
                                            { return strip.getZipButton().isBusy(); }));
    EXPECT_FALSE (strip.getAllSamplesButton().isEnabled());
    EXPECT_FALSE (strip.getZipButton().isEnabled());
    EXPECT_FALSE (strip.getAllSamplesButton().isBusy());

    // A left click on a disabled link starts nothing.
    const auto zipRequests = server.requestsTo ("/zips/second.zip").size();
    strip.getZipButton().triggerClick();
    test::flushMessages();
    // Compared with the count taken before the click, because the download already under way may
    // have sent a request of its own.
    EXPECT_EQ (server.requestsTo ("/zips/second.zip").size(), zipRequests);

    // Cancelled while the reply is still held back, so the archive cannot complete before the
    // cancellation is in.
    downloads.cancelZipDownload();
    server.releaseStalls();
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip, &downloads]
                                            {
                                                // The scheduler is asked to report again on each
                                                // poll, so the strip learns of the end of the
                                                // download whenever it comes.
                                                downloads.sendTaskStatusChange();
                                                return strip.getZipButton().isEnabled(); },
                                            20000));

    // Every sample of the pack on its way: both off, the samples link turns.
    downloads.togglePause();
    // Queued while the scheduler is paused, so the samples stay waiting and the busy state lasts
    // long enough to be checked.
    downloads.downloadAllSamples (packId);
    downloads.sendTaskStatusChange();
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip]
                                            { return strip.getAllSamplesButton().isBusy(); }));
    EXPECT_FALSE (strip.getZipButton().isEnabled());
    EXPECT_FALSE (strip.getZipButton().isBusy());
    // The queue is emptied before the pause is lifted; the other way round, queued samples could
    // start downloading in between.
    downloads.cancelDownloadAllQueue();
    downloads.togglePause();
    downloads.sendTaskStatusChange();
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip]
                                            { return ! strip.getAllSamplesButton().isBusy(); },
                                            20000));
}

TEST_F (ProductInfoTest, AFullyDownloadedPackHidesTheSamplesLink)
{
    auto& strip = showStrip();
    EXPECT_TRUE (strip.getAllSamplesButton().isVisible());
    EXPECT_EQ (strip.getZipButton().getX(), 294);

    pack->setStatusBits (SourceStatus::FullyDownloaded, true);
    // The change message is delivered through the message loop, hence the flush before the strip
    // is looked at.
    pack->sendChangeMessage();
    test::flushMessages();
    EXPECT_FALSE (strip.getAllSamplesButton().isVisible());
    // With the samples link gone, the archive link moves left from x = 294 to x = 105.
    EXPECT_EQ (strip.getZipButton().getBounds(), juce::Rectangle<int> (105, 76, 135, 15));
}

TEST_F (ProductInfoTest, ARightClickOffersTheFolderAndNeverDownloads)
{
    auto& strip = showStrip();
    bool secondary = false;
    strip.getZipButton().onSecondaryClick = [&secondary]
    { secondary = true; };
    // The number of tasks is noted before the click, so an unwanted download would show up as a
    // difference.
    const auto before = store->getDownloads().getTaskStates().size();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent right (juce::Desktop::getInstance().getMainMouseSource(), { 3.0f, 3.0f }, juce::ModifierKeys::rightButtonModifier, 0.0f,
                                  0.0f, 0.0f, 0.0f, 0.0f, &strip.getZipButton(), &strip.getZipButton(), now, { 3.0f, 3.0f }, now, 1, false);
    // A click consists of a press and a release. Both go to the button itself, with the right
    // button set in the modifiers.
    strip.getZipButton().mouseDown (right);
    strip.getZipButton().mouseUp (right);
    test::flushMessages();
    EXPECT_TRUE (secondary);
    EXPECT_EQ (store->getDownloads().getTaskStates().size(), before);
    // A right click must not leave the button looking pressed or hovered.
    EXPECT_EQ (strip.getZipButton().getState(), juce::Button::buttonNormal);
}

TEST (DownloadRing, CreepsTowardsTheShareReceivedByAHundredthAtMost)
{
    juce::SharedResourcePointer<FavouritesModel> favourites;
    auto item = std::make_shared<AudioLibraryItem> (*favourites, 1, "a.wav", juce::File ("/nowhere/a.wav"), 1, 0, 0, "", "");
    DownloadProgress ring;
    ring.setItem (item);
    // Neither a total nor a received size has been set, and the ring has to stay at zero.
    ring.timerCallback();
    EXPECT_EQ (ring.getShownFraction(), 0.0f);

    item->setTotalBytes (1000);
    item->setBytesReceived (500);
    float last = 0.0f;
    // The target is 500 / 1000 = 0.5. At a hundredth per tick at most, this takes 50 ticks or
    // more, and 300 leave room for smaller steps. The extra 1e-6 absorbs float rounding in the
    // difference.
    for (int tick = 0; tick < 300; ++tick)
    {
        ring.timerCallback();
        EXPECT_LE (ring.getShownFraction() - last, 0.01f + 1e-6f);
        last = ring.getShownFraction();
    }
    EXPECT_NEAR (last, 0.5f, 0.01f);
    // The shown share may approach the received share but must not run ahead of it.
    EXPECT_LE (last, 0.5f);

    item->setBytesReceived (1000);
    // The loop ends as soon as the ring stops its own timer. The limit of 2000 ticks turns a ring
    // that keeps running into a failed check instead of an endless loop.
    for (int tick = 0; tick < 2000 && ring.isTimerRunning(); ++tick)
        ring.timerCallback();
    EXPECT_FALSE (ring.isTimerRunning());
}

TEST_F (ProductInfoTest, TheRingFollowsARealSampleDownload)
{
    showStrip();
    auto item = remotePackSample();
    ASSERT_NE (item, nullptr);
    ASSERT_EQ (item->getSourceId(), test::GeneratedLibrary::packSourceId);
    // A body of the size the pack declared: any other is refused.
    const auto size = item->getFileSize() > 0 ? (size_t) item->getFileSize() : (size_t) 200000;
    server.setReply ("/s/" + std::to_string (item->getListId()), std::string (size, 'w'), Fault::trickle);

    DownloadProgress ring;
    // The ring gets its item before the download starts, so it can follow it from the first byte.
    ring.setItem (item);
    store->getDownloads().downloadSample (item, packId);
    // Here the ring's own timer moves it, which works only while the message loop is running.
    ASSERT_TRUE (test::runMessageLoopUntil ([&ring]
                                            { return ring.getShownFraction() > 0.0f; },
                                            20000));
    EXPECT_GT (item->getTotalBytes(), 0u);
    EXPECT_TRUE (test::runMessageLoopUntil ([&item]
                                            { return ! item->isDownloading(); },
                                            20000));
}

TEST_F (ProductInfoTest, LoggingOutDuringADownloadClosesThePagesAndTheDownloadEnds)
{
    auto& strip = showStrip();
    auto item = remotePackSample();
    ASSERT_NE (item, nullptr);
    server.setReply ("/s/" + std::to_string (item->getListId()), std::string (100000, 'w'), Fault::trickle);
    store->getDownloads().downloadSample (item, packId);
    const auto path = "/s/" + std::to_string (item->getListId());
    // Logging out has to hit a download that is really under way, so the test first waits until
    // the server has seen the request.
    ASSERT_TRUE (test::runMessageLoopUntil ([this, &path]
                                            { return ! server.requestsTo (path).empty(); },
                                            20000));

    store->getAccount().logout();
    test::flushMessages();
    auto* selector = find<AccountViewSelector> (*editor);
    ASSERT_NE (selector, nullptr);
    EXPECT_TRUE (selector->getLoginView().isVisible());
    EXPECT_FALSE (strip.isVisible());
    // The count drops to zero whether the download was completed or broken off; the test accepts
    // either and demands only that nothing keeps running.
    EXPECT_TRUE (test::runMessageLoopUntil ([this]
                                            { return store->getDownloads().getRunningSampleCount() == 0; },
                                            20000));
}

TEST_F (ProductInfoTest, TheSampleViewDownloadsARemoteSampleAndCancelsItsDownload)
{
    showStrip();
    auto item = remotePackSample();
    ASSERT_NE (item, nullptr);
    const auto path = "/s/" + std::to_string (item->getListId());
    // A body of the size the pack declared, slow enough to be cancelled.
    const auto size = item->getFileSize() > 0 ? (size_t) item->getFileSize() : (size_t) 200000;
    server.setReply (path, std::string (size, 'w'), Fault::trickle);
    auto* view = find<SampleView> (*editor);
    ASSERT_NE (view, nullptr);
    int menus = 0;
    // Takes the place of the popup: it checks the first entry and returns its ID, as if the user
    // had picked it. The iterator starts ahead of the first entry, so next() has to come before
    // getItem().
    view->showMenu = [&menus] (juce::PopupMenu& menu, juce::Rectangle<int>)
    {
        ++menus;
        juce::PopupMenu::MenuItemIterator entries (menu);
        EXPECT_TRUE (entries.next());
        EXPECT_EQ (entries.getItem().text, "Cancel download");
        return entries.getItem().itemID;
    };

    // The download folder was chosen before: the download asks nothing.
    const auto downloads = folder.get().getChildFile ("Downloads");
    ASSERT_TRUE (downloads.createDirectory());
    juce::SharedResourcePointer<SettingsState> settings;
    settings->contentDownloadPath = downloads.getFullPathName();
    dataService->appMeta().set (DownloadLocation::askKey, "1");

    // Neither on disk nor its preview yet, but the preview on its way: usable.
    actions().getSampleSelection().selectItem (item, true);
    // The flag is set by hand, so no preview has to be fetched for the view to count one as on its
    // way.
    item->setPreviewQueued (true);
    view->refresh();
    test::flushMessages();
    ASSERT_EQ (item->getDownloadStatus(), DownloadStatus::remote);
    EXPECT_TRUE (view->isSampleShown());
    EXPECT_TRUE (view->getDownloadButton().isVisible());
    EXPECT_FALSE (view->getDragButton().isVisible());

    // The button asks the store's actions for the sample's download, as the table's does.
    juce::SharedResourcePointer<MainLog> log;
    // The log file is read again at each call, so one function serves for the check before the
    // click and the one after it.
    const auto asked = [&log, &item]
    { return log->getLogFile().loadFileAsString().contains ("ProductActions::downloadPackItem id: " + juce::String (item->getListId())); };
    // Without this check, a line already in the log would make the one after the click pass by
    // itself.
    EXPECT_FALSE (asked());
    test::releaseMouseOver (*view, view->getDownloadButton(), { 4, 4 });
    test::flushMessages();
    EXPECT_TRUE (asked());
    ASSERT_TRUE (test::runMessageLoopUntil ([this, &path]
                                            { return ! server.requestsTo (path).empty(); },
                                            20000));
    // The view is refreshed on each poll so that it keeps up with the item, as the ring looked up
    // next belongs to the downloading state.
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { view->refresh();
                                              return item->isDownloading(); },
                                            20000));
    auto* ring = view->getSlot (SampleView::Slot::downloadProgress);
    ASSERT_NE (ring, nullptr);
    EXPECT_TRUE (view->isSampleShown()) << "the rest stays while it downloads";

    // The right click leads to the showMenu function above, whose returned ID chooses the cancel
    // entry.
    test::releaseMouseOver (*view, *ring, { 4, 4 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus, 1);
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return ! item->isDownloading(); },
                                            20000));
    EXPECT_EQ (store->getDownloads().getRunningSampleCount(), 0);

    // Cancelled means not downloaded, once the scheduler has settled too.
    EXPECT_TRUE (test::runMessageLoopUntil ([this]
                                            { return store->getDownloads().isIdle(); },
                                            20000));
    test::flushMessages();
    EXPECT_EQ (item->getDownloadStatus(), DownloadStatus::remote);
    // Read straight from the database file, because the item's status in memory does not prove
    // that the cancellation was stored as well.
    EXPECT_EQ (test::queryText (getDatabaseFile(), "SELECT status FROM files WHERE id = " + std::to_string (item->getListId())), "5");
    // A cancelled download must leave no partial file under the sample's own name.
    EXPECT_FALSE (item->getFile().exists());
    view->refresh();
    EXPECT_TRUE (view->getDownloadButton().isVisible()) << "the sample can be downloaded again";
}

} // namespace vexa
