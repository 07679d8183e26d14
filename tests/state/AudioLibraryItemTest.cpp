/*
 * Checks a library item against the favourites model it shares with the lists: the item answers
 * from the model, changes made through the item reach the model, and items may be destroyed on
 * other threads without leaving listeners. The remaining tests cover the item's own data, which is
 * stored properties, download status, analysis, derived file names and tags. The fixture empties
 * the shared model and delivers pending messages before and after each test, because the model's
 * contents would otherwise carry over from one test to the next.
 */
#include "state/AudioLibraryItem.h"

#include "state/PreviewsFolder.h"
#include "state/SampleListModel.h"
#include "state/TagNode.h"

#include "support/ChangeCounter.h"
#include "support/LogCapture.h"
#include "support/TagTestHelpers.h"
#include "support/TestHelpers.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace vexa
{

namespace
{
    // Keeps the shared favourites alive and empty around each test.
    struct AudioLibraryItemTest : ::testing::Test
    {
        void SetUp() override { favourites->clear(); test::flushMessages(); }
        void TearDown() override { favourites->clear(); test::flushMessages(); }

        // Holds a reference for the whole test, so the shared model outlives the items and
        // services that a test body creates and destroys.
        juce::SharedResourcePointer<FavouritesModel> favourites;
    };

}

// Writes go in from both sides: id 5 is added to the model and read through its item, id 6 is
// toggled through its item and read from the model. The change counter sits on the item, not the
// model, so the repaint has to arrive through the item itself.
TEST_F (AudioLibraryItemTest, TheFavouriteFlagIsTheModelsAndSettingItRepaints)
{
    test::ListServices listServices;
    AudioLibraryItem five (*listServices.favourites, 5, "five.wav"), six (*listServices.favourites, 6, "six.wav");
    AudioLibraryItem placeholder (*listServices.favourites, AudioLibraryItem::placeholderId, "Pending");
    test::ChangeCounter onSix { six };

    favourites->add (5, false);
    EXPECT_TRUE (five.isFavourite());
    EXPECT_FALSE (six.isFavourite());
    EXPECT_FALSE (placeholder.isFavourite());

    six.toggleFavourite();
    EXPECT_TRUE (favourites->contains (6));
    EXPECT_EQ (favourites->getLastChangedId(), 6);
    EXPECT_TRUE (onSix.waitFor (1));

    six.setFavourite (false);
    EXPECT_FALSE (six.isFavourite());
    EXPECT_FALSE (favourites->contains (6));
}

// The only reference is moved into the lambda, so reset() runs the destructor on the worker while
// this thread sits in wait_for and handles no messages. The async policy matters: a deferred task
// would not run during the wait.
TEST_F (AudioLibraryItemTest, ReleasedOnAnotherThreadWhileTheMessageThreadWaitsForIt)
{
    test::ListServices listServices;
    auto item = std::make_shared<AudioLibraryItem> (*listServices.favourites, 11, "held elsewhere.wav");
    favourites->add (11, false);

    // The message thread blocks on the worker that drops the last reference:
    // the release must not need the message thread.
    auto released = std::async (std::launch::async, [item = std::move (item)]() mutable { item.reset(); });
    const auto status = released.wait_for (std::chrono::milliseconds (test::generousWaitMs));
    ASSERT_EQ (status, std::future_status::ready);

    // Later broadcasts reach no dead item.
    favourites->remove (11, true);
    favourites->clear();
    EXPECT_TRUE (test::flushMessages());
    EXPECT_FALSE (favourites->contains (11));
}

// Compares listener counts with a baseline taken after the services exist, so anything they
// register themselves is already in it. The four workers make 50 items each with ids t * 100 + i,
// such as 300 to 349 for the last, so no two share an id.
TEST_F (AudioLibraryItemTest, ItemsMadeAndDroppedOnWorkerThreadsLeaveNoListenerBehind)
{
    test::ListServices listServices;
    const auto listenersBefore = favourites->getNumListeners();
    std::vector<std::thread> workers;

    for (int t = 0; t < 4; ++t)
        workers.emplace_back ([t, &listServices]
        {
            for (int i = 0; i < 50; ++i)
                AudioLibraryItem item (*listServices.favourites, t * 100 + i, "worker.wav");
        });

    for (auto& w : workers)
        w.join();

    {
        // A list registers once, whatever it holds, and leaves with itself.
        test::ListServices listServices;
        SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
        list.getItem (0);
        EXPECT_EQ (favourites->getNumListeners(), listenersBefore + 1);
    }

    EXPECT_EQ (favourites->getNumListeners(), listenersBefore);

    // Ids 0 to 4 belonged to items of the first worker, so these broadcasts concern items that are
    // already destroyed.
    for (int i = 0; i < 5; ++i)
        favourites->add (i, true);

    favourites->clear();
    EXPECT_TRUE (test::flushMessages());
    EXPECT_EQ (favourites->getNumListeners(), listenersBefore);
}

// Each case starts from a new item, whose defaults are start 0.0, end 1.0 and the end marker on.
TEST_F (AudioLibraryItemTest, StoredPropertiesApplyAndBadNumbersKeepTheMarker)
{
    test::ListServices listServices;
    struct Case
    {
        std::map<juce::String, juce::String> properties;
        double start;
        double end;
        bool endMarker;
    };

    // Property names match in any case but the value "on" does not: "ON" turns the marker off.
    // Numbers may have leading spaces and trailing text, so "0.9 trailing" gives 0.9, and 1.5 is
    // kept without clamping. Text, an empty value, "nan" and the overflowing "1e999" leave the
    // default, and an unknown name is ignored.
    const Case cases[] {
        { { { "startPoint", "0.25" }, { "endPoint", "0.75" }, { "endMarkerEnabled", "off" } }, 0.25, 0.75, false },
        { { { "ENDMARKERENABLED", "on" } }, 0.0, 1.0, true },
        { { { "endMarkerEnabled", "ON" } }, 0.0, 1.0, false },
        { { { "STARTPOINT", "1.5" } }, 1.5, 1.0, true },
        { { { "startPoint", "  0.5" }, { "endPoint", "0.9 trailing" } }, 0.5, 0.9, true },
        { { { "startPoint", "not a number" }, { "endPoint", "" } }, 0.0, 1.0, true },
        { { { "startPoint", "nan" }, { "endPoint", "1e999" } }, 0.0, 1.0, true },
        { { { "colour", "red" } }, 0.0, 1.0, true },
    };

    // Has to exist before the loop, since the line checked at the end is logged while the sixth
    // case is applied.
    const test::LogCapture log;

    for (const auto& c : cases)
    {
        AudioLibraryItem item (*listServices.favourites, 3, "markers.wav");
        item.applyProperties (c.properties);
        EXPECT_DOUBLE_EQ (item.getStartPoint(), c.start);
        EXPECT_DOUBLE_EQ (item.getEndPoint(), c.end);
        EXPECT_EQ (item.isEndMarkerEnabled(), c.endMarker);
        EXPECT_TRUE (item.arePropertiesApplied());
    }

    EXPECT_TRUE (log.text().contains ("AudioLibraryItem:: Ignoring stored startPoint that is not a number for file 3: \"not a number\""));
}

// The queries overlap: a downloaded item is local as well, while one still downloading is neither
// local nor online. The values 3 and 4 are cast from plain numbers and must count as local too.
TEST_F (AudioLibraryItemTest, StatusQueriesFollowTheStoredStatus)
{
    test::ListServices listServices;
    struct Case { DownloadStatus::Statuses status; bool local, online, downloaded, downloading; };
    const Case cases[] {
        { DownloadStatus::notSet, false, false, false, false },
        { DownloadStatus::local, true, false, false, false },
        { (DownloadStatus::Statuses) 3, true, false, false, false },
        { (DownloadStatus::Statuses) 4, true, false, false, false },
        { DownloadStatus::remote, false, true, false, false },
        { DownloadStatus::downloaded, true, false, true, false },
        { DownloadStatus::downloading, false, false, false, true },
    };

    for (const auto& c : cases)
    {
        AudioLibraryItem item (*listServices.favourites, 1, "s.wav");
        item.setDownloadStatus (c.status);
        EXPECT_EQ (item.isLocal(), c.local) << c.status;
        EXPECT_EQ (item.isOnline(), c.online) << c.status;
        EXPECT_EQ (item.isDownloaded(), c.downloaded) << c.status;
        EXPECT_EQ (item.isDownloading(), c.downloading) << c.status;
    }

    AudioLibraryItem item (*listServices.favourites, 1, "s.wav");
    item.setDownloaded();
    EXPECT_EQ (item.getDownloadStatus(), DownloadStatus::downloaded);
}

TEST_F (AudioLibraryItemTest, AnalysedNeedsBothAHashAndAPeakLevel)
{
    test::ListServices listServices;
    AudioLibraryItem item (*listServices.favourites, 1, "s.wav");
    EXPECT_FALSE (item.isAnalysed());

    // Gives a hash but no peak level, so the item is not analysed yet although its loop flag and
    // key can already be read.
    item.setAnalysis (500, true, 120.0, 4, 123456789ull);
    EXPECT_FALSE (item.isAnalysed());
    EXPECT_TRUE (item.isLoop());
    EXPECT_EQ (item.getKey(), 4);

    item.setPeakLevel (0.8);
    EXPECT_TRUE (item.isAnalysed());

    // The reverse case: the hash is now 0 and the peak level 0.7, which takes the analysed state
    // away again. The values that follow must be the new ones, such as length 700 in place of 500.
    item.setSampleMeta (700, false, 90.0, 0, true, 500.0, 2.0, 1, 40.0, 0.5, 0, 0.1, 0.2, 0.5, 0ull, 0.7);
    EXPECT_FALSE (item.isAnalysed());
    EXPECT_EQ (item.getLength(), 700);
    EXPECT_EQ (item.getUseFilters(), 1);
    EXPECT_TRUE (item.getLowPassSlope());
    EXPECT_DOUBLE_EQ (item.getHighPassResonance(), 0.5);
    EXPECT_DOUBLE_EQ (item.getGain(), 0.5);
}

// The preview name is the hex hash of the link plus ".ogg". The download name is the hex hash of
// the full path, a dash and the file name, so equal names in different folders are told apart. The
// space, percent sign and non-ASCII letter must come through unchanged.
TEST_F (AudioLibraryItemTest, StoreNamesDeriveFromTheLinksAndThePath)
{
    test::ListServices listServices;
    const auto name = juce::String::fromUTF8 ("\xc3\xbc kick_1%.wav");
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Pack \"x\"").getChildFile (name);
    const juce::String preview ("https://store.example/p/1.ogg");
    AudioLibraryItem item (*listServices.favourites, 9, name, file, 2, 1000, 1700000000000, "https://store.example/d/1", preview);

    const auto expectedPreview = juce::String::toHexString (preview.hashCode()) + ".ogg";
    EXPECT_EQ (item.getPreviewName(), expectedPreview);
    EXPECT_EQ (item.getPreviewFile(), getPreviewsFolder().getChildFile (expectedPreview));
    EXPECT_FALSE (item.hasPreviewFile());
    EXPECT_EQ (item.getDownloadName(), juce::String::toHexString (file.getFullPathName().hashCode()) + "-" + name);
    EXPECT_EQ (item.getSourceId(), 2);
    EXPECT_EQ (item.getFileSize(), 1000);

    // Filling in a placeholder turns the same object into a real row: its list id becomes 9 and
    // its preview name follows the new link.
    AudioLibraryItem placeholder (*listServices.favourites, AudioLibraryItem::placeholderId, "Loading...");
    placeholder.setRowData (9, "b.wav", file, 2, 1, 2, "", "https://store.example/p/2.ogg", getPreviewsFolder());
    EXPECT_EQ (placeholder.getListId(), 9);
    EXPECT_EQ (placeholder.getPreviewName(), SampleFile::previewNameFor ("https://store.example/p/2.ogg"));
}

// Both tags have the same text and id but are separate objects, and the item tells them apart by
// object. Three adds therefore leave two tags, and listeners see exactly one change for all of
// them.
TEST_F (AudioLibraryItemTest, TagsAreKeptOncePerTagObject)
{
    test::ListServices listServices;
    auto a = std::make_shared<TagNode> ("Kick", 1, nullptr);
    auto b = std::make_shared<TagNode> ("Kick", 1, nullptr);

    AudioLibraryItem item (*listServices.favourites, 1, "s.wav");
    test::ChangeCounter listener { item };

    item.addTag (a, false);
    item.addTag (a, true);
    item.addTag (b, false);
    EXPECT_EQ (item.getTags().size(), 2u);
    EXPECT_TRUE (listener.waitFor (1));
    EXPECT_EQ (listener.settle(), 1);

    item.removeTag (b);
    // Removing a tag that is already gone must do nothing. Since both tags read the same, the last
    // check compares pointers to show that it is a that stayed.
    item.removeTag (b);
    EXPECT_EQ (item.getTags().size(), 1u);
    EXPECT_EQ (item.getTags().front(), a);
}

} // namespace vexa
