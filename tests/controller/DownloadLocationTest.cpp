/*
 * Plays the user's part in choosing, locating and changing the download folder, and checks the
 * setting, the library and the database afterwards. FakeDialogs keeps the callbacks it is handed
 * and calls none of them, so a test can look at the state between question and answer and then
 * reply through asked, locate or boxClosed. The fixture's move function re-points a source and its
 * rows without touching files on disk, and notes the source's name in moved. Each test starts with
 * an existing Downloads folder and no packs in it.
 */
#include "controller/DownloadFolderDialogs.h"
#include "controller/DownloadLocation.h"
#include "controller/LibraryDialogs.h"
#include "platform/MainLog.h"
#include "state/FileSource.h"
#include "state/SettingsState.h"
#include "state/SourceStatus.h"
#include "support/LibraryStorageFixture.h"

#include <gtest/gtest.h>

namespace vexa::test
{

namespace
{
    // Answers for the user: the folder the chooser returns, the boxes' buttons.
    struct FakeDialogs : DownloadFolderDialogs,
                         LibraryDialogs
    {
        // Two callbacks with separate jobs: choose picks a folder while the question stays open,
        // and asked closes it, with true to go on or false to cancel.
        void askForDownloadLocation (std::function<bool()> chooseNow, std::function<void (bool)> onClose) override
        {
            choose = std::move (chooseNow);
            asked = std::move (onClose);
        }
        // locate returns true when the dialog may close and false when it has to stay for another
        // try.
        void showMissingDownloadFolder (const juce::String& text, std::function<bool()> onLocate) override
        {
            message = text;
            locate = std::move (onLocate);
        }
        void setMissingDownloadFolderMessage (const juce::String& text) override { message = text; }

        // Boxes pile up in order, but just the newest callback is kept, so boxClosed answers the
        // box shown last.
        void show (const juce::String& title, const juce::String& body, int, const juce::String&, std::function<void (bool)> onClose) override
        {
            boxes.add (title + ": " + body);
            boxClosed = std::move (onClose);
        }
        // Goes through show(), so boxes holds both kinds of box, while cancelTexts has an entry
        // just for those that name their own cancel button.
        void showWithCancelText (const juce::String& title, const juce::String& body, int flags, const juce::String& okText,
                                 const juce::String& cancelText, std::function<void (bool)> onClose) override
        {
            cancelTexts.add (cancelText);
            show (title, body, flags, okText, std::move (onClose));
        }
        void showMissingLibraries (const juce::String&, const juce::String&, std::function<void (bool)>, std::function<void()>) override {}
        juce::Array<juce::File> chooseFolders (const juce::String&, const juce::File&, bool) override
        {
            ++choices;
            // An unset chosen plays a cancelled chooser, which answers with an empty array.
            return chosen == juce::File() ? juce::Array<juce::File>() : juce::Array<juce::File> { chosen };
        }

        std::function<void (bool)> asked, boxClosed;
        std::function<bool()> choose;
        std::function<bool()> locate;
        juce::String message;
        juce::StringArray boxes, cancelTexts;
        juce::File chosen;
        int choices = 0;
    };
} // namespace

// The download folder's guard, refusal, re-pointing and pack moves against a
// real database and real folders.
struct DownloadLocationTest : LibraryStorageFixture
{
    void SetUp() override
    {
        LibraryStorageFixture::SetUp();
        // SettingsState is shared and may outlive this test, so the path is kept for TearDown() to
        // put back.
        savedPath = settings->contentDownloadPath.get();
        downloads = temp / "Downloads";
        downloads.createDirectory();
        settings->contentDownloadPath = downloads.getFullPathName();

        location = std::make_unique<DownloadLocation> (DownloadLocation::Services {
            *settings, service, *library, *log, [this]() -> DownloadFolderDialogs*
            { return &dialogs; },
            [this]() -> LibraryDialogs*
            { return &dialogs; },
            [this] (FileSource& source, juce::File& target)
            {
                // Re-points the rows and the source, as the library move does.
                const auto newRoot = target.getChildFile (source.getRoot().getFileName());
                // The rows come first, while getRoot() still gives the old path to be replaced;
                // after setPath() both arguments would name the new one. Example: root
                // Downloads/Done and target New give New/Done.
                service.sources().setSourceBasePath (source.getId(), source.getRoot().getFullPathName(), newRoot.getFullPathName());
                source.setPath (newRoot);
                moved.add (source.getName());
                return true;
            },
            nullptr, [this]
            { ++refreshes; } });
    }

    void TearDown() override
    {
        settings->contentDownloadPath = savedPath;
        LibraryStorageFixture::TearDown();
    }

    // Gives the source exactly these flags. StorePack marks a pack and HasContent a downloaded
    // one; a source without StorePack counts as a local library, which the download folder must
    // not take along.
    int addSource (const juce::File& root, int status)
    {
        const auto id = addLibrary (root);
        library->getSource (id)->setStatus (status);
        return id;
    }

    juce::SharedResourcePointer<SettingsState> settings;
    juce::SharedResourcePointer<MainLog> log;
    FakeDialogs dialogs;
    std::unique_ptr<DownloadLocation> location;
    juce::File downloads;
    juce::String savedPath;
    juce::StringArray moved;
    int refreshes = 0;
};

TEST_F (DownloadLocationTest, TheFirstDownloadAsksOnceAndCancelStartsNothing)
{
    int started = 0;
    // No answer is stored under askKey yet, so the callback has to wait for the dialog.
    location->ensureDownloadLocation ([&]
                                      { ++started; });
    ASSERT_TRUE (dialogs.asked);
    // "Choose..." with a folder inside a library is refused and changes nothing.
    addSource (temp / "Library", SourceStatus::UpToDate);
    dialogs.chosen = (temp / "Library").getChildFile ("Sub");
    // True reports the refusal, as it does for chooseFolderForVEXAContent() further down. locate()
    // is the other way round and gives false for the same folder.
    EXPECT_TRUE (dialogs.choose());
    EXPECT_EQ (settings->contentDownloadPath.get(), downloads.getFullPathName());
    // Cancelling stores no answer, which is why the next call asks again.
    dialogs.asked (false);
    EXPECT_EQ (started, 0);
    EXPECT_EQ (service.appMeta().get (DownloadLocation::askKey), "");

    location->ensureDownloadLocation ([&]
                                      { ++started; });
    dialogs.asked (true);
    EXPECT_EQ (started, 1);
    EXPECT_EQ (service.appMeta().get (DownloadLocation::askKey), "1");

    // Emptied so the last check can tell whether the question came back, since the fake would fill
    // it again.
    dialogs.asked = nullptr;
    location->ensureDownloadLocation ([&]
                                      { ++started; });
    EXPECT_EQ (started, 2);
    EXPECT_FALSE (dialogs.asked) << "never asked again";
}

TEST_F (DownloadLocationTest, AMissingFolderIsLocatedOrIgnoredAndAFolderInALibraryRefused)
{
    // Counts the first question as answered, so that the missing folder is what holds up the
    // download.
    service.appMeta().set (DownloadLocation::askKey, "1");
    const auto pack = addSource (downloads.getChildFile ("Pack A"), SourceStatus::UpToDate | SourceStatus::StorePack);
    const auto local = addSource (downloads.getChildFile ("My Drums"), SourceStatus::UpToDate);
    const auto library2 = addSource (temp / "Library", SourceStatus::UpToDate);
    (void) library2;
    downloads.deleteRecursively();

    int started = 0;
    EXPECT_TRUE (location->isDownloadFolderMissing());
    location->ensureDownloadLocation ([&]
                                      { ++started; });
    EXPECT_TRUE (dialogs.message.contains (downloads.getFullPathName()));
    ASSERT_TRUE (dialogs.locate);

    // Inside a library: refused, the dialog stays with the sentence.
    dialogs.chosen = (temp / "Library").getChildFile ("Sub");
    EXPECT_FALSE (dialogs.locate());
    EXPECT_EQ (dialogs.message, DownloadLocation::insideLibraryText);
    EXPECT_EQ (settings->contentDownloadPath.get(), downloads.getFullPathName());

    // Cancelled chooser keeps the dialog.
    dialogs.chosen = juce::File();
    EXPECT_FALSE (dialogs.locate());

    // In this test moved is a folder and hides the fixture's list of the same name.
    const auto moved = temp / "Moved Downloads";
    moved.createDirectory();
    dialogs.chosen = moved;
    // A usable folder closes the dialog, lets the waiting download start and re-points the pack,
    // here to Moved Downloads/Pack A, though the test put no such folder there.
    EXPECT_TRUE (dialogs.locate());
    EXPECT_EQ (started, 1);
    EXPECT_EQ (settings->contentDownloadPath.get(), moved.getFullPathName());
    EXPECT_EQ (library->getSource (pack)->getRoot(), moved.getChildFile ("Pack A"));
    EXPECT_EQ (library->getSource (local)->getRoot(), downloads.getChildFile ("My Drums")) << "a local library keeps its folder";

    auto writer = service.getDatabase();
    // Reads the row itself, because the source in memory could have changed without it.
    SQLite::Statement query (writer.database(), "SELECT path FROM filesources WHERE id = " + std::to_string (pack));
    ASSERT_TRUE (query.executeStep());
    EXPECT_EQ (juce::String (query.getColumn (0).getText()), moved.getChildFile ("Pack A").getFullPathName());
}

TEST_F (DownloadLocationTest, AFileInPlaceOfTheFolderCountsAsMissing)
{
    service.appMeta().set (DownloadLocation::askKey, "1");
    downloads.deleteRecursively();
    // Something does exist at the path now, so a bare test for existence would be fooled. Both
    // calls below answer true, which for checkDownloadFolder() too means trouble and not success.
    downloads.replaceWithText ("x");
    EXPECT_TRUE (location->isDownloadFolderMissing());
    EXPECT_TRUE (location->checkDownloadFolder());
}

// An empty result means the root lies outside the old folder. Comparing plain text would take
// /data/Downloads2/Pack for a child of /data/Downloads; the separator after the folder's name
// decides. The folder itself counts as inside and becomes the new folder.
TEST_F (DownloadLocationTest, RebasingFollowsWholeComponentsOnly)
{
    const juce::File old ("/data/Downloads"), now ("/new/Place");
    EXPECT_EQ (DownloadLocation::rebasedRoot (juce::File ("/data/Downloads/Pack"), old, now), "/new/Place/Pack");
    EXPECT_EQ (DownloadLocation::rebasedRoot (old, old, now), "/new/Place");
    EXPECT_EQ (DownloadLocation::rebasedRoot (juce::File ("/data/Downloads2/Pack"), old, now), "");
    EXPECT_EQ (DownloadLocation::rebasedRoot (juce::File ("/x/data/Downloads/Pack"), old, now), "");
}

TEST_F (DownloadLocationTest, ChoosingANewFolderMovesPacksOnlyAndAsksForDownloadedOnes)
{
    // One source for each case: a pack without files, a downloaded pack and a local library, all
    // below the old folder.
    const auto fresh = addSource (downloads.getChildFile ("Fresh"), SourceStatus::UpToDate | SourceStatus::StorePack);
    const auto done = addSource (downloads.getChildFile ("Done"), SourceStatus::UpToDate | SourceStatus::StorePack | SourceStatus::HasContent);
    const auto local = addSource (downloads.getChildFile ("Mine"), SourceStatus::UpToDate);
    addSource (temp / "Library", SourceStatus::UpToDate);

    // The same folder, or one inside a library: nothing changes.
    dialogs.chosen = downloads;
    EXPECT_FALSE (location->chooseFolderForVEXAContent (true));
    EXPECT_TRUE (dialogs.boxes.isEmpty());
    dialogs.chosen = temp / "Library";
    EXPECT_TRUE (location->chooseFolderForVEXAContent (true));
    EXPECT_TRUE (dialogs.boxes[0].startsWith ("Invalid download location"));
    EXPECT_EQ (settings->contentDownloadPath.get(), downloads.getFullPathName());

    // A parent of a library is accepted.
    const auto target = temp / "New";
    dialogs.chosen = target;
    // Returns false with the question still open, so the result says nothing about whether packs
    // have moved.
    EXPECT_FALSE (location->chooseFolderForVEXAContent (true));
    ASSERT_EQ (dialogs.boxes.size(), 2);
    // Fresh isn't listed, as it has no HasContent flag and so no files to ask about.
    EXPECT_TRUE (dialogs.boxes[1].startsWith ("Move Library: The following purchases have been downloaded:\nDone\n"));
    EXPECT_EQ (moved.joinIntoString ("|"), "") << "nothing moves before the answer";
    EXPECT_EQ (dialogs.cancelTexts.joinIntoString ("|"), "Leave");

    // Leave holds back the downloaded pack alone; Fresh follows the new folder whatever the
    // answer.
    dialogs.boxClosed (false); // Leave
    EXPECT_EQ (moved.joinIntoString ("|"), "Fresh");
    EXPECT_EQ (library->getSource (fresh)->getRoot(), target.getChildFile ("Fresh"));
    EXPECT_EQ (library->getSource (done)->getRoot(), downloads.getChildFile ("Done"));
    EXPECT_EQ (library->getSource (local)->getRoot(), downloads.getChildFile ("Mine"));

    // Back to the first folder, answering Move.
    moved.clear();
    dialogs.chosen = downloads;
    EXPECT_FALSE (location->chooseFolderForVEXAContent (false));
    // Nothing downloaded lies in the new folder: only the fresh pack is re-pointed, no question.
    EXPECT_EQ (moved.joinIntoString ("|"), "Fresh");
    // Counted over the whole test so far: three calls with true and one with false have led to one
    // refresh.
    EXPECT_EQ (refreshes, 1);

    moved.clear();
    // Done stayed in Downloads, which is the old folder again, so the question returns and this
    // time Move takes both packs.
    dialogs.chosen = target;
    location->chooseFolderForVEXAContent (false);
    dialogs.boxClosed (true);
    EXPECT_EQ (moved.joinIntoString ("|"), "Fresh|Done");
    EXPECT_EQ (library->getSource (done)->getRoot(), target.getChildFile ("Done"));
    EXPECT_EQ (library->getSource (local)->getRoot(), downloads.getChildFile ("Mine")) << "a local library is never moved";
}

} // namespace vexa::test
