/*
 * Drives the shared store services with one or two plug-in instances running and checks what
 * arrives at the instances: a new search after a logout, usage figures after a library load, and a
 * changed status on both copies of a downloaded sample. The services are held through a
 * juce::SharedResourcePointer, so the test and the code under test work on one object. The effects
 * come by way of the message loop, so the tests run it until a condition holds.
 */
#include "controller/RecordingFakes.h"
#include "controller/SeededInstance.h"
#include "controller/StoreServices.h"
#include "state/SettingsState.h"
#include "support/LogCapture.h"

namespace vexa
{

namespace
{
    using StoreServicesTest = test::SeededInstance;

    int countSearches (const test::LogCapture& captured)
    {
        int searches = 0;

        // Counts lines, not calls, and can't tell which instance wrote a line.
        for (const auto& line : juce::StringArray::fromLines (captured.text()))
            searches += line.contains ("LocalSearchService::getMatchingSamples") ? 1 : 0;

        return searches;
    }
}

TEST_F (StoreServicesTest, ALogoutSearchesAgainInEveryInstance)
{
    auto second = startInstance();
    ASSERT_NE (second, nullptr);

    juce::SharedResourcePointer<StoreServices> services;
    const test::LogCapture captured;
    services->getAccount().logout();

    // Two lines stand for the fixture's own instance and the second one; further searches do no
    // harm.
    EXPECT_TRUE (test::runMessageLoopUntil ([&captured]
                                            { return countSearches (captured) >= 2; }));
    second.reset();
}

TEST_F (StoreServicesTest, TheLoadedLibraryIsDescribedThenTheUsersChoiceApplies)
{
    test::RecordingOnlineServices online;
    auto instance = test::makeProcessor (&online);
    ASSERT_TRUE (test::runMessageLoopUntil ([&instance]
                                            { return ! instance->getController()->isStartingUp(); }));

    juce::SharedResourcePointer<SettingsState> settings;
    // Set before loadData(), which is expected to pass the choice on exactly once.
    settings->sendAnalytics = false;
    test::controllerOf (*instance).loadData();

    ASSERT_EQ (online.analyticsChoices, std::vector<bool> { false });
    // Store packs of which nothing is downloaded are no source of the user's;
    // every pack is a purchase while the search names no sources.
    int sources = 0, purchases = 0;

    for (const auto& source : library->getSources())
    {
        const auto pack = (source->getStatus() & SourceStatus::StorePack) != 0;
        // The sum takes the whole condition: an ordinary source adds 1 here and 0 purchases, an
        // empty store pack 0 and 1, a store pack with content 1 and 1.
        sources += ! pack || (source->getStatus() & SourceStatus::HasContent) != 0 ? 1 : 0;
        purchases += pack ? 1 : 0;
    }

    ASSERT_GT (purchases, 0);
    const auto expected = juce::StringArray ("Unknown", juce::String (library->getTotalFileCount()), juce::String (sources),
                                             juce::String (purchases));
    EXPECT_EQ (online.usageFigures.joinIntoString (","), expected.joinIntoString (","));

    // The settings are shared, so the choice is put back for whatever runs next.
    settings->sendAnalytics = true;
    instance.reset();
}

} // namespace vexa

namespace vexa
{

// Each instance keeps its own copy of a sample; a download's news reaches all.
TEST_F (StoreServicesTest, ADownloadedSampleReachesEveryInstancesCopy)
{
    auto second = startInstance();
    ASSERT_NE (second, nullptr);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pack/in-place.wav");
    file.create();
    const int fileId = 424242;
    std::vector<std::shared_ptr<AudioLibraryItem>> copies;

    for (auto* controller : { &actions(), &test::controllerOf (*second) })
    {
        copies.push_back (controller->getSampleList().getOrCreateCachedItem (fileId, "in-place.wav", file, -1, 1, 0, "http://127.0.0.1:9/s", {}));
        copies.back()->setDownloadStatus (DownloadStatus::remote);
    }

    juce::SharedResourcePointer<StoreServices> services;
    // A third item with the same file id, held by neither list: the news must find the two copies
    // by something other than the pointer.
    auto own = std::make_shared<AudioLibraryItem> (*juce::SharedResourcePointer<FavouritesModel>(), fileId, "in-place.wav", file, -1, 1, 0,
                                                   "http://127.0.0.1:9/s", juce::String());
    services->getDownloads().downloadSample (own, 1);

    EXPECT_TRUE (test::runMessageLoopUntil ([&copies]
                                            { return copies[0]->isDownloaded() && copies[1]->isDownloaded(); }));
    second.reset();
    file.deleteFile();
}

} // namespace vexa
