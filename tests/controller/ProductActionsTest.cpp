/*
 * Drives the store actions of one instance through downloads, account saving, product data, pack
 * filtering and session restore, and checks what they ask of their surroundings. The fixture
 * passes itself in as the controller, so a callback lands as a line of text in calls, while online
 * events land in a list of their own. SetUp builds the scheduler first, then the parts, then the
 * actions that refer to both. Settings and account are shared objects, so TearDown puts the old
 * folder back and empties the account.
 */
#include "controller/DownloadFolderDialogs.h"
#include "controller/DownloadLocation.h"
#include "controller/OnlineServices.h"
#include "controller/ProductActions.h"
#include "online/PackSourceBuilder.h"
#include "online/ProductDownloadService.h"
#include "online/ProductLists.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/FileSource.h"
#include "state/LayoutState.h"
#include "state/LocationFilterState.h"
#include "state/SettingsState.h"
#include "state/SharedUserAccountState.h"
#include "state/SourceStatus.h"
#include "state/UserAccountState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/VexaModel.h"
#include "support/LibraryStorageFixture.h"
#include "support/ModelServicesForTests.h"
#include "support/RecordingSelectionTable.h"
#include "support/StoreActionsParts.h"

#include <gtest/gtest.h>

namespace vexa::test
{

namespace
{
    // An event becomes one string, its type followed by its data as JSON on a single line, so a
    // test can compare both in one go.
    struct RecordingOnline : OnlineServices
    {
        void logEvent (int type, const juce::var& data) override { events.add (juce::String (type) + " " + juce::JSON::toString (data, true)); }
        void restoreSession() override {}
        void shutdownDownloads() override {}
        juce::StringArray events;
    };

    // Holds on to the callbacks instead of showing anything, so the test decides when the question
    // is answered and can check that nothing happens until then.
    struct FirstTimeQuestion : DownloadFolderDialogs
    {
        void askForDownloadLocation (std::function<bool()> chooseNow, std::function<void (bool)> onClose) override
        {
            choose = std::move (chooseNow);
            asked = std::move (onClose);
        }
        void showMissingDownloadFolder (const juce::String&, std::function<bool()>) override { ++missing; }
        void setMissingDownloadFolderMessage (const juce::String&) override {}
        std::function<void (bool)> asked;
        std::function<bool()> choose;
        int missing = 0;
    };
} // namespace

// The instance's store actions with the real scheduler and database; the
// controller's part is recorded.
struct ProductActionsTest : LibraryStorageFixture,
                            ProductActions::Controller
{
    void SetUp() override
    {
        LibraryStorageFixture::SetUp();
        savedPath = settings->contentDownloadPath.get();
        downloads = temp / "Downloads";
        downloads.createDirectory();
        settings->contentDownloadPath = downloads.getFullPathName();
        model->createFreshState();

        scheduler = std::make_unique<ProductDownloadService> (ProductDownloadService::Services { *library, service, *log });
        scheduler->setArchiveBaseUrl ("http://127.0.0.1:9/");
        scheduler->setContentDownloadFolder (downloads);
        parts = std::make_unique<StoreActionsParts> (service, *library, *settings, *log, question);
        // A borrowed pointer: parts owns the lists, so it is good only while parts lives.
        lists = parts->lists.get();
        actions = std::make_unique<ProductActions> (*this, parts->servicesFor (*scheduler, *account, *library, *model, &online, *log));
    }

    void TearDown() override
    {
        // The transfers started here end (refused) before anything goes.
        scheduler->cancelDownloadAllQueue();
        // Keeps the message loop running until the scheduler reports idle, for at most 20000 ms. A
        // timeout fails the test, but the rest of the teardown still runs because this is an
        // EXPECT.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return scheduler->isIdle(); },
                                          20000));
        actions.reset();
        scheduler->shutdown();
        scheduler.reset();
        account->setUsername ({});
        account->setPassword ({});
        account->clearProducts();
        settings->contentDownloadPath = savedPath;
        LibraryStorageFixture::TearDown();
    }

    void rerunProductSearch (bool fromTop) override { calls.add (fromTop ? "search from top" : "search"); }
    // Hands back whatever the test put in item, whichever id is asked for; it is null until a test
    // sets it.
    ProductActions::ItemPtr selectCachedItem (int fileId) override
    {
        calls.add ("select " + juce::String (fileId));
        return item;
    }
    // Returns true without ever calling the job, so a test sees that a job was asked for without
    // its work being done.
    bool runProductJob (const juce::String& title, std::function<void (ThreadWithModal&)>) override
    {
        calls.add ("job " + title);
        return true;
    }
    void productDataArrived() override { calls.add ("data"); }
    void showDownloadsWindow() override { calls.add ("window"); }
    void feedDownloadAllQueue() override { calls.add ("feed"); }
    void refreshAllInstances() override { calls.add ("refresh"); }

    juce::SharedResourcePointer<SettingsState> settings;
    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<SharedUserAccountState> account;
    juce::SharedResourcePointer<FavouritesModel> favourites;
    RecordingOnline online;
    FirstTimeQuestion question;
    ModelServicesForTests modelServices;
    RecordingSelectionTable table;
    // Members are built in the order they are declared. The list and selection need modelServices
    // and the table, and the model below takes pointers to both, so this order must stay.
    SampleListModel list { *modelServices.log, *modelServices.library, *modelServices.favourites };
    MultipleSelectionModel selection { *modelServices.tags, table };
    std::unique_ptr<VexaModel> model = std::make_unique<VexaModel> (modelServices.get(), &list, &selection);
    std::unique_ptr<ProductDownloadService> scheduler;
    std::unique_ptr<StoreActionsParts> parts;
    ProductLists* lists = nullptr;
    std::unique_ptr<ProductActions> actions;
    ProductActions::ItemPtr item;
    juce::File downloads;
    juce::String savedPath;
    juce::StringArray calls;
};

// Follows one product through three kinds of download. The first has to wait for the folder
// question; the later ones log at once, and the event types 10, 9 and 8 tell the zip, all samples
// and a single item apart.
TEST_F (ProductActionsTest, DownloadsWaitForTheFirstAnswerThenLogTheirEvents)
{
    auto product = std::make_shared<Product>();
    product->id = 12;
    product->title = "Pack";
    product->archiveLinks = { "a.zip" };
    account->setProducts ({ product });

    actions->downloadSamplePackZip (12);
    EXPECT_TRUE (online.events.isEmpty()) << "nothing starts before the answer";
    ASSERT_TRUE (question.asked);
    question.asked (true);
    EXPECT_EQ (online.events.joinIntoString ("|"), "10 {\"packId\": \"12\"}");
    EXPECT_TRUE (scheduler->isProductBusy (12) || calls.contains ("window"));

    actions->downloadAllSamples (12);
    EXPECT_EQ (online.events[1], "9 {\"packId\": \"12\"}");

    const auto root = downloads.getChildFile ("Pack");
    const auto sourceId = addLibrary (root);
    // The item below carries a source id but no product id, so this link is what gives its event
    // the packId 12.
    library->getSource (sourceId)->setProductId (12);
    const auto fileId = addFile (sourceId, root.getChildFile ("a.wav"), DownloadStatus::remote);
    item = std::make_shared<AudioLibraryItem> (*favourites, fileId, "a.wav", root.getChildFile ("a.wav"), sourceId, 10, 0,
                                               "http://127.0.0.1:9/s/a.wav", "http://127.0.0.1:9/p/a.wav");
    actions->downloadPackItem (item);
    EXPECT_TRUE (calls.contains ("select " + juce::String (fileId)));
    // The contentId is the first of the item's two addresses, the one under /s/, not the one under
    // /p/.
    EXPECT_EQ (online.events[2], "8 {\"packId\": \"12\", \"contentId\": \"http://127.0.0.1:9/s/a.wav\"}");

    // An unknown product starts nothing.
    actions->downloadSamplePackZip (99);
    EXPECT_EQ (online.events.size(), 3);
}

// Saving copies the account into the host's tree but blanks the password; loading brings the user
// name back from that tree.
TEST_F (ProductActionsTest, TheAccountIsSavedInTheHostStateWithoutThePassword)
{
    account->setUsername ("ann@example.com");
    account->setPassword ("secret");
    account->setRememberMeFlag (true);

    juce::ValueTree node (UserAccountState::Ids::USER_ACCOUNT);
    UserAccountState state (node, nullptr);
    // An old password is planted first, so the test shows that saving wipes a stored one and does
    // not merely skip writing the new one.
    state.password = "old secret";
    actions->saveState (&state);
    EXPECT_EQ (node[UserAccountState::Ids::username].toString(), "ann@example.com");
    EXPECT_EQ (node[UserAccountState::Ids::password].toString(), "");
    // Both passwords contain this word, so one search of the whole XML catches either of them
    // under any property.
    EXPECT_FALSE (node.toXmlString().contains ("secret"));

    account->setUsername ({});
    actions->loadState (&state);
    EXPECT_EQ (account->getUsername(), "ann@example.com");
}

TEST_F (ProductActionsTest, MissingProductDataRunsTheJobOnlyWhenSomethingLacksData)
{
    auto known = std::make_shared<Product>();
    known->id = 3;
    account->setProducts ({ known });
    // A product marked as downloaded needs no fetching: product 3 just gets its dataKnown flag set
    // and no job is asked for.
    lists->markProductDownloaded (3);
    actions->fetchMissingProductData();
    EXPECT_TRUE (known->dataKnown);
    EXPECT_FALSE (calls.contains ("job Downloading product meta-data"));

    auto fresh = std::make_shared<Product>();
    fresh->id = 4;
    account->setProducts ({ known, fresh });
    actions->fetchMissingProductData();
    EXPECT_TRUE (calls.contains ("job Downloading product meta-data"));
}

TEST_F (ProductActionsTest, EveryMessageOfTheSchedulerCommitsAndFeedsTheDownloadAllQueue)
{
    // The change message is delivered later by the message loop, not inside this call, hence the
    // wait.
    scheduler->sendChangeMessage();
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return calls.contains ("feed"); },
                                      generousWaitMs));
    EXPECT_FALSE (calls.contains ("search")) << "no expansion finished: no search";
}

TEST_F (ProductActionsTest, PackInformationShowsThePackFiltersToItAndHides)
{
    const auto pack = addLibrary (downloads.getChildFile ("Pack"));
    library->getSource (pack)->setProductId (12);
    auto& layout = *model->getLayoutState();
    auto& filter = *model->getLocationFilterState();

    const struct
    {
        // A row gives the action, the product id it should show and the pack the filter should end
        // on, with -1 for none.
        std::function<void()> act;
        juce::int64 shownProduct;
        int selectedPack;
    } cases[] = {
        { [&] { actions->showProductInfo (12); }, 12, pack },
        { [&] { actions->showProductInfo (99); }, 99, -1 }, // no library: nothing selected, searched all the same
        { [&] { actions->filterByPack (pack); }, 12, pack },
    };

    for (const auto& c : cases)
    {
        calls.clear();
        // Reset each round so the action has to open the panel itself. The rows run 12, 99, 12, so
        // the product and the pack also have to change from row to row.
        layout.showProductInfo = false;
        c.act();
        EXPECT_TRUE (layout.showProductInfo.get());
        EXPECT_EQ (layout.selectedProductId.get(), c.shownProduct);
        EXPECT_EQ (filter.getSelectedPackSourceId(), c.selectedPack);
        EXPECT_EQ (calls.joinIntoString ("|"), "search from top");
    }

    actions->hideProductInfo();
    EXPECT_FALSE (layout.showProductInfo.get());
    EXPECT_EQ (layout.selectedProductId.get(), 12) << "the product stays chosen";

    // A library that has gone has no product to show.
    calls.clear();
    // No library has id 4242, so the panel closed above stays closed and no search is run.
    actions->filterByPack (4242);
    EXPECT_FALSE (layout.showProductInfo.get());
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (ProductActionsTest, TheRestoredSessionReadsTheProductSetsStoredEarlier)
{
    // The sets are stored as ids joined by commas. The 0 in the middle is dropped on reading: 12
    // and 34 become known, while 0 still needs data at the end.
    service.appMeta().set (ProductLists::downloadedKey, "12,0,34");
    service.appMeta().set (ProductLists::hiddenKey, "56");
    EXPECT_TRUE (lists->needsProductData (12));

    actions->restoreSession();
    EXPECT_FALSE (lists->needsProductData (12));
    EXPECT_FALSE (lists->needsProductData (34));
    EXPECT_TRUE (lists->isProductHidden (56));
    EXPECT_TRUE (lists->needsProductData (0));

    actions->refreshAllInstances();
    EXPECT_TRUE (calls.contains ("refresh"));
}

} // namespace vexa::test
