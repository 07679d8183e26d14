/*
 * Builds small archives in a temporary folder, runs ExpandZipJob::expand on them and compares the
 * outcome and the files on disk with what is expected. Some tests go through the fixture's
 * expand(), which writes the archive, creates the pack folder and records the progress; others
 * call the job directly, for instance to stop it midway or to receive the names it could not
 * write. filesBelow() turns a folder into one sorted string, so a whole layout is compared at
 * once. After each test the fixture also requires that RankedMutex counted no order breaches.
 */
#include "online/DownloadFiles.h"
#include "online/ExpandZipJob.h"
#include "online/RankedMutex.h"
#include "platform/MainLog.h"
#include "support/TestHelpers.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

namespace vexa::test
{

namespace
{
    struct Expansion
    {
        ExpandZipJob::Outcome outcome;
        std::vector<float> progress;
    };

    // Every file below folder, as "relative/path=content".
    std::string filesBelow (const juce::File& folder)
    {
        juce::StringArray found;

        // Folders are walked but only files are added, so an empty folder leaves no trace in the
        // result. Hidden files are left out.
        for (const auto& f : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            if (f.getFile().existsAsFile())
                found.add (f.getFile().getRelativePathFrom (folder) + "=" + f.getFile().loadFileAsString());

        // The iterator promises no order, so the names are sorted to make the string comparable.
        // The sort heeds case: "Kicks/k1.wav" comes before "s.wav", and the expected lists must be
        // written in that order.
        found.sort (false);
        return found.joinIntoString ("|").toStdString();
    }
} // namespace

struct ExpandZipJobTest : ::testing::Test
{
    // Here rel is the pack folder's path relative to the download folder, which tells the job
    // which top folder in the archive is the pack's own. A cut other than 0 makes ZipWriter build
    // a damaged archive. The stop callback always answers false, so this way of running never ends
    // in Outcome::stopped.
    Expansion expand (const ZipWriter& zip, const juce::File& packFolder, const juce::String& rel, size_t cut = 0)
    {
        const auto archive = temp / "archive.zip";
        const auto bytes = zip.build (cut);
        archive.replaceWithData (bytes.getData(), bytes.getSize());
        packFolder.createDirectory();

        Expansion result;
        result.outcome = ExpandZipJob::expand (
            archive, packFolder, rel, *log, [&result] (float p)
            { result.progress.push_back (p); },
            []
            { return false; });
        return result;
    }

    void TearDown() override { EXPECT_EQ (RankedMutex::getOrderBreaches(), 0); }

    TempFolder temp;
    juce::SharedResourcePointer<MainLog> log;
};

// Archives with and without the pack's own top folder give the same layout;
// a look-alike top folder is not the pack's and __MACOSX is never written.
TEST_F (ExpandZipJobTest, BothArchiveLayoutsLandInThePackFolder)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> entries;
        juce::StringArray expected;
    };

    // With rel "Deep House", the entry "Deep House/Kicks/k1.wav" loses its first folder and lands
    // at "Kicks/k1.wav". "Deep House 2/a.wav" keeps its folder, because the whole folder name has
    // to match and not just its beginning. Names ending in a slash are folder entries without
    // content. When a name occurs twice, the later entry replaces the earlier one.
    const std::vector<Case> cases {
        { { { "Deep House/Kicks/k1.wav", "1" }, { "Deep House/s.wav", "2" } }, { "Kicks/k1.wav=1", "s.wav=2" } },
        { { { "Kicks/k1.wav", "1" }, { "s.wav", "2" } }, { "Kicks/k1.wav=1", "s.wav=2" } },
        { { { "Deep House 2/a.wav", "3" } }, { "Deep House 2/a.wav=3" } },
        { { { "__MACOSX/Deep House/._s.wav", "x" }, { "Deep House/__MACOSX/._a", "y" }, { "Deep House/s.wav", "2" } }, { "s.wav=2" } },
        { { { "Deep House/", "" }, { "Deep House/Loops/", "" }, { "Deep House/Loops/l.wav", "4" } }, { "Loops/l.wav=4" } },
        { { { "a.wav", "old" }, { "a.wav", "new" } }, { "a.wav=new" } },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        // Each case gets a download folder of its own, so files of one case cannot show up in the
        // next.
        const auto downloads = temp / ("Packs" + juce::String ((int) i));
        const auto pack = downloads.getChildFile ("Deep House");
        ZipWriter zip;

        for (const auto& [name, text] : cases[i].entries)
            zip.add (name, text);

        EXPECT_EQ (expand (zip, pack, pack.getRelativePathFrom (downloads)).outcome, ExpandZipJob::Outcome::expanded) << i;
        EXPECT_EQ (filesBelow (pack), cases[i].expected.joinIntoString ("|").toStdString()) << i;
        // The same files are looked for again from one level higher. A file written beside the
        // pack folder would appear there as an extra name and break the comparison.
        juce::StringArray withPack;
        for (const auto& e : cases[i].expected)
            withPack.add ("Deep House/" + e);
        EXPECT_EQ (filesBelow (downloads), withPack.joinIntoString ("|").toStdString()) << i;
    }
}

// Entries that would lead outside the pack folder are refused, the rest
// written; nothing appears beside or above the pack.
TEST_F (ExpandZipJobTest, EntriesLeadingOutsideThePackAreRefused)
{
    const auto downloads = temp / "Packs";
    const auto pack = downloads.getChildFile ("Pack");
    ZipWriter zip;
    zip.add ("../escaped.wav", "x");
    // This one starts with the pack's own folder, so it must still be refused once that folder is
    // taken off and "../../escaped2.wav" remains.
    zip.add ("Pack/../../escaped2.wav", "x");
    zip.add ("/tmp/absolute.wav", "x");
    zip.add ("\\windows\\absolute.wav", "x");
    zip.add ("..\\backslash.wav", "x");
    zip.add ("C:/drive.wav", "x");
    zip.add ("ok/../../dotdot.wav", "x");
    zip.add ("good.wav", "g");
    // The content of a link entry is the path it leads to, here 11 bytes, and the last field marks
    // the entry as a symbolic link.
    zip.entries.push_back ({ "link", juce::MemoryBlock ("/etc/passwd", 11), {}, true });

    // Refused entries do not fail the job: the outcome is still expanded.
    EXPECT_EQ (expand (zip, pack, "Pack").outcome, ExpandZipJob::Outcome::expanded);
    EXPECT_EQ (filesBelow (downloads), "Pack/good.wav=g");
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 1); // the archive
    EXPECT_FALSE (pack.getChildFile ("link").exists());
    // The link itself is asked for as well, since exists() may answer for the file a link leads
    // to.
    EXPECT_FALSE (pack.getChildFile ("link").isSymbolicLink());
}

// A pack folder that is the download folder itself: nothing is written above it.
TEST_F (ExpandZipJobTest, APackAtTheDownloadFolderNeverWritesAboveIt)
{
    const auto downloads = temp / "Packs";
    ZipWriter zip;
    zip.add ("Packs/a.wav", "1");
    zip.add ("../b.wav", "2");

    // A folder's path relative to itself is ".", which names no top folder to take off.
    // "Packs/a.wav" therefore keeps its folder and lands in Packs/Packs.
    EXPECT_EQ (expand (zip, downloads, downloads.getRelativePathFrom (downloads)).outcome, ExpandZipJob::Outcome::expanded);
    EXPECT_EQ (filesBelow (downloads), "Packs/a.wav=1");
    EXPECT_FALSE ((temp / "b.wav").exists());
}

TEST_F (ExpandZipJobTest, ProgressGoesByEntries)
{
    ZipWriter zip;
    for (auto name : { "a", "b", "c", "d" })
        zip.add (name, name);

    const auto result = expand (zip, temp / "Pack", {});
    EXPECT_EQ (result.outcome, ExpandZipJob::Outcome::expanded);
    // Progress is reported as entries done / all entries before each entry is handled, so four
    // entries give 0/4 to 3/4 and 1.0 is not reported. Quarters are exact as floats, which is why
    // they can be compared with ==.
    EXPECT_EQ (result.progress, (std::vector<float> { 0.0f, 0.25f, 0.5f, 0.75f }));
}

// Damaged and hostile archives fail whole and leave only complete files.
TEST_F (ExpandZipJobTest, DamagedAndHostileArchivesFail)
{
    struct Case
    {
        const char* what;
        ZipWriter zip;
        size_t cut = 0;
    };

    std::vector<Case> cases;

    {
        Case c { "empty archive", {} };
        cases.push_back (c);
    }
    {
        Case c { "truncated central directory", {}, 30 };
        c.zip.add ("a.wav", "aaaa");
        c.zip.add ("b.wav", "bbbb");
        cases.push_back (c);
    }
    {
        // An entry that yields more than it claims: a bomb in small.
        Case c { "entry larger than claimed", {} };
        c.zip.add ("ok.wav", "fine");
        // The entry claims 10 bytes but holds 100000. The complete ok.wav ahead of it may stay on
        // disk, while no part of bomb.wav may.
        c.zip.entries.push_back ({ "bomb.wav", juce::MemoryBlock (100000, true), 10u, false });
        cases.push_back (c);
    }
    {
        // Claims far more than any disk holds: refused before a byte is written.
        Case c { "claims more than the free space", {} };
        // Each entry holds one byte but claims 4294967295, so 2000 of them add up to about 8.6 TB.
        for (int i = 0; i < 2000; ++i)
            c.zip.entries.push_back ({ "big" + juce::String (i), juce::MemoryBlock (1, true), 0xffffffffu, false });
        cases.push_back (c);
    }

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto pack = temp / ("Pack" + juce::String ((int) i));
        EXPECT_EQ (expand (cases[i].zip, pack, {}, cases[i].cut).outcome, ExpandZipJob::Outcome::failed) << cases[i].what;

        // An empty folder passes this loop. If anything was written, it can only be ok.wav with
        // its full content.
        for (const auto& f : juce::RangedDirectoryIterator (pack, true, "*", juce::File::findFiles))
            EXPECT_TRUE (f.getFile().getFileName() == "ok.wav" && f.getFile().loadFileAsString() == "fine") << cases[i].what << ": " << f.getFile().getFullPathName();
    }
}

TEST_F (ExpandZipJobTest, TenThousandEntriesExpand)
{
    ZipWriter zip;
    // Each file holds its own number, so a mix-up of names and contents would show in the last
    // one, 9999.wav.
    for (int i = 0; i < 10000; ++i)
        zip.add ("f/" + juce::String (i) + ".wav", juce::String (i));

    EXPECT_EQ (expand (zip, temp / "Pack", {}).outcome, ExpandZipJob::Outcome::expanded);
    EXPECT_EQ ((temp / "Pack/f").getNumberOfChildFiles (juce::File::findFiles), 10000);
    EXPECT_EQ ((temp / "Pack/f/9999.wav").loadFileAsString(), "9999");
}

TEST_F (ExpandZipJobTest, AStopBetweenEntriesKeepsWhatIsWritten)
{
    ZipWriter zip;
    for (auto name : { "a", "b", "c", "d" })
        zip.add (name, name);

    const auto archive = temp / "archive.zip";
    const auto bytes = zip.build();
    archive.replaceWithData (bytes.getData(), bytes.getSize());
    // The callback says stop from its fourth call on. The first entry must be there by then and
    // the last must not; "b" and "c" are left unchecked, so the test does not depend on how often
    // the job asks for each entry.
    int asked = 0;
    const auto outcome = ExpandZipJob::expand (
        archive, temp / "Pack", {}, *log, [] (float) {}, [&asked]
        { return ++asked > 3; });
    EXPECT_EQ (outcome, ExpandZipJob::Outcome::stopped);
    EXPECT_TRUE ((temp / "Pack/a").existsAsFile());
    EXPECT_FALSE ((temp / "Pack/d").exists());
    // A stopped job leaves the archive in place.
    EXPECT_TRUE (archive.existsAsFile());
}

} // namespace vexa::test

namespace vexa::test
{

// An entry this computer will not take (a file stands where its folder must
// go) is skipped and listed; the entries after it are still written.
TEST_F (ExpandZipJobTest, AnEntryThatCannotBeWrittenIsSkippedAndTheRestExpands)
{
    const auto pack = temp / "Pack";
    pack.createDirectory();
    // A plain file named "blocked" makes it impossible to create a folder of that name.
    pack.getChildFile ("blocked").replaceWithText ("in the way");
    ZipWriter zip;
    zip.add ("a.wav", "1");
    zip.add ("blocked/x.wav", "2");
    zip.add ("blocked/sub/", "");
    zip.add ("z.wav", "3");
    const auto archive = temp / "archive.zip";
    const auto bytes = zip.build();
    archive.replaceWithData (bytes.getData(), bytes.getSize());

    juce::StringArray notWritten;
    const auto outcome = ExpandZipJob::expand (
        archive, pack, {}, *log, [] (float) {}, []
        { return false; },
        &notWritten);
    // Skipped entries do not change the outcome, so a caller learns of them only through
    // notWritten. It holds the names as the archive gives them, in archive order, with the slash
    // of a folder entry kept.
    EXPECT_EQ (outcome, ExpandZipJob::Outcome::expanded);
    EXPECT_EQ (notWritten, juce::StringArray ({ "blocked/x.wav", "blocked/sub/" }));
    EXPECT_EQ (filesBelow (pack), "a.wav=1|blocked=in the way|z.wav=3");
}

} // namespace vexa::test

namespace vexa::test
{

// A link already in the pack folder that leads out of it is not a way out:
// the entries behind it are refused and nothing is written where it leads.
// A name too long for a file system is written shortened, as the pack's
// library rows name it.
TEST_F (ExpandZipJobTest, LinksInThePackNeverLeadOutAndLongNamesAreShortened)
{
    const auto pack = temp / "Pack";
    const auto elsewhere = temp / "Elsewhere";
    pack.createDirectory();
    elsewhere.createDirectory();
    // The link is created at Pack/out and leads to Elsewhere. Without it the test would prove
    // nothing, hence ASSERT.
    ASSERT_TRUE (elsewhere.createSymbolicLink (pack.getChildFile ("out"), true));

    // With its extension the name is 304 bytes long, more than the 255 that common file systems
    // take for one name.
    const auto longName = juce::String::repeatedString ("x", 300) + ".wav";
    ZipWriter zip;
    zip.add ("out/escaped.wav", "e");
    zip.add ("out/deeper/escaped.wav", "e");
    zip.add ("Loops/" + longName, "long");
    zip.add ("ok.wav", "1");
    const auto archive = temp / "archive.zip";
    const auto bytes = zip.build();
    archive.replaceWithData (bytes.getData(), bytes.getSize());

    const auto outcome = ExpandZipJob::expand (
        archive, pack, {}, *log, [] (float) {}, []
        { return false; });
    EXPECT_EQ (outcome, ExpandZipJob::Outcome::expanded);
    // Folders are counted too, so creating "deeper" behind the link would already fail here.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (pack.getChildFile ("ok.wav").existsAsFile());

    const auto shortened = DownloadFiles::shortenComponent (longName);
    EXPECT_LE (shortened.getNumBytesAsUTF8(), (size_t) DownloadFiles::maxComponentBytes);
    EXPECT_TRUE (shortened.endsWith (".wav"));
    // The two names differ only in their 300th character. They must still be shortened to
    // different names, or one file would overwrite the other.
    EXPECT_NE (shortened, DownloadFiles::shortenComponent (juce::String::repeatedString ("x", 299) + "y.wav"));
    EXPECT_EQ (pack.getChildFile ("Loops").getChildFile (shortened).loadFileAsString(), "long");
}

} // namespace vexa::test
