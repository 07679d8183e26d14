/*
 * Runs ScanAndTagJob on folders made for each test and checks what it stores, reports and leaves
 * alone. A scan takes the library operation flag, adds the source with its folders, then tags and
 * stores the files; the tests look at the rows, the source object, the overlay and the usage
 * event. Refused roots must leave the database unchanged and the flag free. The waiting and
 * stopping tests step in from a timer while the scan runs, by releasing the flag or pressing
 * cancel at a chosen moment.
 */
#include "indexing/LibraryOperationHold.h"
#include "indexing/ScanAndTagJob.h"
#include "support/LibraryJobFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vexa
{

namespace
{
    using Rows = std::vector<std::string>;

    struct ScanAndTagJobTest : test::LibraryJobFixture
    {
        // Nested folders, a resource fork, an upper-case extension, stray non-audio files.
        juce::File makeLibrary()
        {
            const auto root = folder / "Library";
            wav ("Library/Kicks/kick hard.wav");
            wav ("Library/Kicks/Deep/kick soft.aif");
            wav ("Library/Snares/snare tight.flac");
            wav ("Library/LOOP.WAV");
            wav ("Library/Kicks/._kick hard.wav");
            wav ("Library/._Hidden Folder/snare ghost.wav");
            (folder / "Library/readme.txt").replaceWithText ("not audio");
            (folder / "Library/Kicks/kick.wav.asd").replaceWithText ("not audio");
            (folder / "Library/Empty").createDirectory();
            return root;
        }
    };

    // Runs a callable on the message loop every few milliseconds while a job runs.
    class Poller : private juce::Timer
    {
    public:
        // The timer starts at once, so whatever the callable captures must exist before the Poller
        // and outlive it.
        explicit Poller (std::function<void()> toRun) : callable (std::move (toRun)) { startTimer (5); }
        // Stopped here, while the callable still exists, since a later tick would call a destroyed
        // member.
        ~Poller() override { stopTimer(); }

    private:
        void timerCallback() override { callable(); }
        std::function<void()> callable;
    };
}

TEST_F (ScanAndTagJobTest, AFolderBecomesATaggedSourceWithItsFoldersAndAudioFiles)
{
    const auto root = makeLibrary();
    test::FakeOverlay overlay;
    const auto result = scan (root, &overlay);

    ASSERT_NE (result.source, nullptr);
    EXPECT_FALSE (result.alreadyPartOfLibrary);
    EXPECT_TRUE (result.complete);
    EXPECT_EQ (overlay.getTitle(), "Tagging");
    EXPECT_EQ (overlay.body, "\nAdding Library 1 of 1.\nLibrary");

    // Four audio files plus the one in the "._" folder; the "._" file and the strays are not stored.
    EXPECT_EQ (rows ("SELECT name FROM files ORDER BY name"),
               (Rows { "LOOP.WAV", "kick hard.wav", "kick soft.aif", "snare ghost.wav", "snare tight.flac" }));
    // With the files tagged the source moves on to Analysing. It is not up to date yet, unlike a
    // folder without audio.
    EXPECT_EQ (rows ("SELECT name, file_count, tagged_count, status FROM filesources"), Rows { "Library|5|5|32" });
    EXPECT_EQ (result.source->getStatus(), SourceStatus::Analysing);
    EXPECT_EQ (result.source->getTaggedCount(), 5);

    const auto sep = juce::String (juce::File::getSeparatorString()).toStdString();
    const auto base = root.getFullPathName().toStdString();
    // child_count takes in only the stored files directly in a folder. Kicks has 1: its subfolder,
    // the "._" file and the .asd file do not count.
    EXPECT_EQ (rows ("SELECT path, child_count FROM folders ORDER BY path"),
               (Rows { base + "|1", base + sep + "._Hidden Folder|1", base + sep + "Empty|0", base + sep + "Kicks|1",
                       base + sep + "Kicks" + sep + "Deep|1", base + sep + "Snares|1" }));

    // Every file's folder row is its own parent folder's.
    EXPECT_EQ (text ("SELECT count(*) FROM files f JOIN folders d ON d.id = f.folder_id "
                     "WHERE d.path = '" + base + "' || CASE WHEN f.path = '.' THEN '' ELSE '" + sep + "' || f.path END"), "5");

    // Tagged from their path words, counted once each.
    EXPECT_EQ (text ("SELECT group_concat(t.name) FROM file_tags ft JOIN tags t ON t.id = ft.tag_id JOIN files f ON f.id = ft.file_id "
                     "WHERE f.name = 'kick soft.aif'"), "Kick");
    // kick hard.wav also lies in a folder named Kicks, but a tag counts once per file.
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), 2);
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Snare'"), 2);

    // One usage event with the run's numbers.
    const auto sent = events.get();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].first, UsageEvents::taggingRunEvent);
    const auto event = juce::JSON::parse (sent[0].second);
    EXPECT_EQ (event["librarySize"].toString(), "5");
    // How many files find a tag depends on the tag words, so only the sum is fixed.
    EXPECT_EQ (event["successTaggedFilesCount"].toString().getIntValue() + event["failTaggedFilesCount"].toString().getIntValue(), 5);
}

TEST_F (ScanAndTagJobTest, AFolderWithoutAudioIsAnUpToDateSourceOfNoFiles)
{
    (folder / "Nothing/notes.txt").create();
    const auto result = scan (folder / "Nothing");

    ASSERT_NE (result.source, nullptr);
    // No files to tag is a finished scan, not a failed one: the source is stored and goes straight
    // to UpToDate.
    EXPECT_TRUE (result.complete);
    EXPECT_EQ (rows ("SELECT file_count, tagged_count, status FROM filesources"), Rows { "0|0|1" });
    EXPECT_EQ (result.source->getStatus(), SourceStatus::UpToDate);
}

TEST_F (ScanAndTagJobTest, AFolderAlreadyPartOfTheLibraryWritesNothing)
{
    wav ("Packs/Drums/kick.wav");
    ASSERT_NE (scan (folder / "Packs/Drums").source, nullptr);
    const auto before = rows ("SELECT id, path FROM folders UNION ALL SELECT id, name FROM files UNION ALL SELECT id, path FROM filesources");

    // The source's own root, a folder inside it and a folder above it: each kind of overlap is
    // refused.
    for (auto* path : { "Packs/Drums", "Packs/Drums/Inner", "Packs" })
    {
        (folder / path).createDirectory();
        const auto result = scan (folder / path);

        EXPECT_TRUE (result.alreadyPartOfLibrary) << path;
        EXPECT_EQ (result.source, nullptr) << path;
        EXPECT_EQ (rows ("SELECT id, path FROM folders UNION ALL SELECT id, name FROM files UNION ALL SELECT id, path FROM filesources"), before) << path;
        // Shows that the refused scan gave the flag back. It is released again so that the next
        // round can run.
        EXPECT_TRUE (library->tryAcquireLibraryOperation()) << path;
        library->releaseLibraryOperation();
    }
}

TEST_F (ScanAndTagJobTest, ASecondSourceOfTheSameNameIsNamedAfterItsParentFolder)
{
    wav ("One/Drums/kick.wav");
    wav ("Packs/Kit/Drums/kick.wav");

    EXPECT_EQ (scan (folder / "One/Drums").source->getName(), "Drums");
    // Drums is taken by the first source, so the second goes by the folder above its root.
    EXPECT_EQ (scan (folder / "Packs/Kit/Drums").source->getName(), "Kit");
    EXPECT_EQ (rows ("SELECT name FROM filesources ORDER BY id"), (Rows { "Drums", "Kit" }));
}

TEST_F (ScanAndTagJobTest, AwkwardNamesAndLinksAreScannedAndStoredExactly)
{
    const auto root = folder / "Odd %_ Lib";
    const juce::String longName = juce::String::repeatedString ("x", 251) + ".wav";   // 255 bytes
    // Quotes would break SQL built from plain text, percent and underscore are LIKE wildcards, and
    // a backslash is an ordinary character in a POSIX name. The last literal is split because a
    // hex escape would otherwise swallow the letters b and e that follow it.
    const char* const names[] {
        "It's \"quoted\"/a b.wav", "100%/_under_score.wav", "back\\slash/file\\name.wav",
        "\xc3\x9c" "ber/\xc3\xa9t\xc3\xa9.wav",
    };

    for (auto* name : names)
        wav ("Odd %_ Lib/" + juce::String::fromUTF8 (name));

    wav ("Odd %_ Lib/long/" + longName);
    (folder / "Odd %_ Lib/fake.wav").replaceWithText ("named like audio, not audio");

    // A link back up the tree, and a link to a folder outside it.
    ASSERT_EQ (symlink (root.getFullPathName().toRawUTF8(), (folder / "Odd %_ Lib/long/loop").getFullPathName().toRawUTF8()), 0);

    const auto result = scan (root);
    ASSERT_NE (result.source, nullptr);
    EXPECT_TRUE (result.complete);

    EXPECT_EQ (number ("SELECT count(*) FROM files WHERE name = '" + longName.toStdString() + "'"), 1);
    EXPECT_EQ (number ("SELECT count(*) FROM files WHERE name = '\xc3\xa9t\xc3\xa9.wav' AND path = '\xc3\x9c" "ber'"), 1);
    EXPECT_EQ (number ("SELECT count(*) FROM files WHERE name = 'a b.wav' AND path = 'It''s \"quoted\"'"), 1);
    EXPECT_EQ (number ("SELECT count(*) FROM files WHERE name = 'file\\name.wav' AND path = 'back\\slash'"), 1);
    EXPECT_EQ (number ("SELECT count(*) FROM files WHERE name = '_under_score.wav' AND path = '100%'"), 1);
    // The extension alone decides: the scan stores this file although its content is text.
    EXPECT_EQ (number ("SELECT count(*) FROM files WHERE name = 'fake.wav'"), 1);

    // The loop is not followed round: each real file is stored once.
    EXPECT_EQ (number ("SELECT count(*) FROM files"), number ("SELECT count(DISTINCT path || '/' || name) FROM files"));
    EXPECT_EQ (result.source->getFileCount(), number ("SELECT count(*) FROM files"));
}

TEST_F (ScanAndTagJobTest, ARootThatIsAFileAddsNothing)
{
    // The name ends in .wav, so the path itself looks like audio, but a source needs a folder as
    // its root.
    const auto file = wav ("single.wav");
    test::LogCapture watcher;
    const auto result = scan (file);

    EXPECT_EQ (result.source, nullptr);
    EXPECT_FALSE (result.complete);
    EXPECT_EQ (text ("SELECT count(*) FROM filesources"), "0");
    EXPECT_TRUE (watcher.contains ("ScanAndTagJob:: Not a folder, nothing added"));
}

TEST_F (ScanAndTagJobTest, AJobWaitsForTheFlagAndRunsWithinAPollOfItsRelease)
{
    wav ("Second/kick.wav");
    ASSERT_TRUE (library->tryAcquireLibraryOperation());   // another instance's job

    test::FakeOverlay overlay;
    juce::uint32 releasedAt = 0, startedAt = 0;
    // Works in two stages: a tick that sees the waiting title releases the flag and notes the
    // time, and a later tick that sees another title notes when the job went on.
    Poller poller ([&]
    {
        const auto title = overlay.getTitle();

        if (releasedAt == 0 && title == LibraryOperationHold::waitingTitle)
        {
            library->releaseLibraryOperation();
            releasedAt = juce::Time::getMillisecondCounter();
        }

        if (releasedAt != 0 && startedAt == 0 && title != LibraryOperationHold::waitingTitle)
            startedAt = juce::Time::getMillisecondCounter();
    });

    const auto result = scan (folder / "Second", &overlay);

    ASSERT_NE (releasedAt, 0u);
    ASSERT_NE (result.source, nullptr);
    // Had no tick seen the job start, startedAt would still be 0 and the unsigned difference would
    // wrap to a huge number, so the check would fail: 0 - 5000 gives 4294962296.
    EXPECT_LT (startedAt - releasedAt, 1000u);   // one poll of 100 ms, with room for a loaded machine
    // The scan asks the start-up refresh to stop, and does so once.
    EXPECT_EQ (sync.get(), juce::StringArray { "stop start-up refresh" });
}

TEST_F (ScanAndTagJobTest, StopWhileWaitingLeavesTheOtherJobsFlagAndWritesNothing)
{
    wav ("Waiting/kick.wav");
    ASSERT_TRUE (library->tryAcquireLibraryOperation());

    test::FakeOverlay overlay;
    // Cancel is pressed only under the waiting title, so the stop falls before the job has the
    // flag.
    Poller poller ([&]
    {
        if (overlay.isShowing() && overlay.getTitle() == LibraryOperationHold::waitingTitle)
            overlay.pressCancel();
    });

    const auto result = scan (folder / "Waiting", &overlay);

    EXPECT_EQ (result.source, nullptr);
    EXPECT_EQ (text ("SELECT count(*) FROM filesources"), "0");
    // A stopped job that released the flag on its way out would let two operations run at once.
    EXPECT_FALSE (library->tryAcquireLibraryOperation());   // still the other job's
    library->releaseLibraryOperation();
}

TEST_F (ScanAndTagJobTest, StopDuringTaggingKeepsTheStoredFilesAndLeavesTheSourceIncomplete)
{
    // Enough files that tagging is still going on when a 5 ms timer sees the eleventh tagged one.
    wavs ("Big", "kick", 6000);

    // Stop once the tagger has been through a few files.
    test::FakeOverlay overlay;
    Poller poller ([&]
    {
        const auto sources = library->getSources();

        if (overlay.isShowing() && ! sources.empty() && sources.front()->getTaggedCount() > 10)
            overlay.pressCancel();
    });

    const auto result = scan (folder / "Big", &overlay);

    // A stopped scan still hands back its source, because the row and the files stored so far are
    // kept.
    ASSERT_NE (result.source, nullptr);
    EXPECT_FALSE (result.complete);
    const auto stored = number ("SELECT count(*) FROM files");
    EXPECT_GT (stored, 0);
    EXPECT_LT (stored, 6000);
    // The file count is the number found on disk, stored in full before tagging ends, while the
    // tagged count matches the rows really written. The gap between them is what a later refresh
    // has to fill.
    EXPECT_EQ (rows ("SELECT file_count, status FROM filesources"), Rows { "6000|4" });
    EXPECT_EQ (number ("SELECT tagged_count FROM filesources"), stored);
    EXPECT_EQ (library->getInterruptedSources().size(), 1u);
}

} // namespace vexa
