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
#include "state/SettingsState.h"
#include "state/SharedUserAccountState.h"
#include "state/SourceStatus.h"
#include "state/UserAccountState.h"
#include "support/LibraryStorageFixture.h"

#include <gtest/gtest.h>

namespace vexa::test
{

namespace
{
    struct RecordingOnline : OnlineServices
    {
        void logEvent (int type, const juce::var& data) override { events.add (juce::String (type) + " " + juce::JSON::toString (data, true)); }
        void restoreSession() override {}
        void shutdownDownloads() override {}
        juce::StringArray events;
    };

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

        scheduler = std::make_unique<ProductDownloadService> (ProductDownloadService::Services { *library, service, *log });
        scheduler->setArchiveBaseUrl ("http://127.0.0.1:9/");
        scheduler->setContentDownloadFolder (downloads);
        lists = std::make_unique<ProductLists> (service.appMeta());
        packs = std::make_unique<PackSourceBuilder> (PackSourceBuilder::Services { *library, service, *lists, *log });
        location = std::make_unique<DownloadLocation> (DownloadLocation::Services {
            *settings, service, *library, *log, [this]() -> DownloadFolderDialogs*
            { return &question; },
            nullptr,
            [] (FileSource&, juce::File&)
            { return false; },
            nullptr, nullptr });
        actions = std::make_unique<ProductActions> (
            *this, ProductActions::Services { *scheduler, *packs, *lists, *account, *library, *location, &online, *log });
    }

    void TearDown() override
    {
        // The transfers started here end (refused) before anything goes.
        scheduler->cancelDownloadAllQueue();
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

    void rerunProductSearch() override { calls.add ("search"); }
    ProductActions::ItemPtr selectCachedItem (int fileId) override
    {
        calls.add ("select " + juce::String (fileId));
        return item;
    }
    void runProductJob (const juce::String& title, std::function<void (ThreadWithModal&)>) override { calls.add ("job " + title); }
    void productDataArrived() override { calls.add ("data"); }
    void showDownloadsWindow() override { calls.add ("window"); }
    void feedDownloadAllQueue() override { calls.add ("feed"); }

    juce::SharedResourcePointer<SettingsState> settings;
    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<SharedUserAccountState> account;
    juce::SharedResourcePointer<FavouritesModel> favourites;
    RecordingOnline online;
    FirstTimeQuestion question;
    std::unique_ptr<ProductDownloadService> scheduler;
    std::unique_ptr<ProductLists> lists;
    std::unique_ptr<PackSourceBuilder> packs;
    std::unique_ptr<DownloadLocation> location;
    std::unique_ptr<ProductActions> actions;
    ProductActions::ItemPtr item;
    juce::File downloads;
    juce::String savedPath;
    juce::StringArray calls;
};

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
    library->getSource (sourceId)->setProductId (12);
    const auto fileId = addFile (sourceId, root.getChildFile ("a.wav"), DownloadStatus::remote);
    item = std::make_shared<AudioLibraryItem> (*favourites, fileId, "a.wav", root.getChildFile ("a.wav"), sourceId, 10, 0,
                                               "http://127.0.0.1:9/s/a.wav", "http://127.0.0.1:9/p/a.wav");
    actions->downloadPackItem (item);
    EXPECT_TRUE (calls.contains ("select " + juce::String (fileId)));
    EXPECT_EQ (online.events[2], "8 {\"packId\": \"12\", \"contentId\": \"http://127.0.0.1:9/s/a.wav\"}");

    // An unknown product starts nothing.
    actions->downloadSamplePackZip (99);
    EXPECT_EQ (online.events.size(), 3);
}

TEST_F (ProductActionsTest, TheAccountIsSavedInTheHostStateWithoutThePassword)
{
    account->setUsername ("ann@example.com");
    account->setPassword ("secret");
    account->setRememberMeFlag (true);

    juce::ValueTree node (UserAccountState::Ids::USER_ACCOUNT);
    UserAccountState state (node, nullptr);
    state.password = "old secret";
    actions->saveState (&state);
    EXPECT_EQ (node[UserAccountState::Ids::username].toString(), "ann@example.com");
    EXPECT_EQ (node[UserAccountState::Ids::password].toString(), "");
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
    scheduler->sendChangeMessage();
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return calls.contains ("feed"); },
                                      10000));
    EXPECT_FALSE (calls.contains ("search")) << "no expansion finished: no search";
}

} // namespace vexa::test
