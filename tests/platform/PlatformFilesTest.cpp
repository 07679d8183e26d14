/*
 * Runs the file helpers on real files in a temporary folder and checks them against what was just
 * written there or against the framework's own calls. The names reach beyond ASCII, so a helper
 * that passes them through a narrow code page would miss the file. Most tests end with a missing
 * path, which has to give a plain failure value.
 */
#include "platform/DirectoryEntries.h"
#include "platform/FileAttributes.h"
#include "platform/FileIdentity.h"
#include "platform/FileTimes.h"
#include "platform/renameFile.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace vexa
{

namespace
{
    // Names outside ASCII and outside any one ANSI code page.
    const juce::String unicodeNames[] = { juce::CharPointer_UTF8 ("Caf\xc3\xa9 Loop.wav"),
                                          juce::CharPointer_UTF8 ("\xd0\x91\xd0\xb0\xd1\x81.aif"),
                                          juce::CharPointer_UTF8 ("\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0.flac") };

    // Splits the time for the kernel: 1700000000123 becomes 1700000000 seconds and 123000000
    // nanoseconds. The access time is left as it is. A failed assertion leaves only this helper,
    // and the test goes on.
    void setModificationTimeMs (const juce::File& file, juce::int64 ms)
    {
#if JUCE_WINDOWS
        ASSERT_TRUE (file.setLastModificationTime (juce::Time (ms)));
#else
        // The framework's own setter keeps whole seconds here.
        const timespec times[2] = { { 0, UTIME_OMIT }, { (time_t) (ms / 1000), (long) (ms % 1000) * 1000000 } };
        ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
#endif
    }
} // namespace

TEST (PlatformFilesTest, EntriesComeByTheirOwnNamesAndKinds)
{
    test::TempFolder folder;

    for (const auto& name : unicodeNames)
        ASSERT_TRUE (folder.get().getChildFile (name).replaceWithText ("x"));

    // The b is written as \x62 because a plain b after \xbc would be read as one more hex digit.
    ASSERT_TRUE ((folder / juce::CharPointer_UTF8 ("S\xc3\xbc\x62")).createDirectory());

    std::map<juce::String, DirectoryEntries::Kind> seen;
    ASSERT_TRUE (DirectoryEntries::read (folder.get().getFullPathName().toRawUTF8(), [&] (const char* name, DirectoryEntries::Kind kind)
                                         {
        seen[juce::String::fromUTF8 (name)] = kind;
        return true; }));

    // Three files and one folder: the entries "." and ".." are not passed on.
    EXPECT_EQ (seen.size(), 4u);

    for (const auto& name : unicodeNames)
    {
        EXPECT_EQ (seen[name], DirectoryEntries::Kind::file) << name;
        // The joined path is turned back into a file and looked up, which shows that the name came
        // through byte for byte.
        const auto joined = DirectoryEntries::join (folder.get().getFullPathName().toRawUTF8(), name.toRawUTF8());
        EXPECT_TRUE (juce::File (juce::String::fromUTF8 (joined.c_str())).existsAsFile()) << joined;
    }

    EXPECT_EQ (seen[juce::CharPointer_UTF8 ("S\xc3\xbc\x62")], DirectoryEntries::Kind::folder);
    EXPECT_FALSE (DirectoryEntries::read ((folder / "missing").getFullPathName().toRawUTF8(), [] (const char*, DirectoryEntries::Kind)
                                          { return true; }));
}

TEST (PlatformFilesTest, IdentitiesTellFoldersApartAndFollowThePathsToTheSameOne)
{
    test::TempFolder folder;
    const auto a = folder / "a";
    const auto b = folder / "b";
    ASSERT_TRUE (a.createDirectory() && b.createDirectory());

    const auto idA = FileIdentity::of (a);
    const auto idB = FileIdentity::of (b);
    ASSERT_TRUE (idA.has_value() && idB.has_value());
    EXPECT_FALSE (*idA == *idB);
    // Windows' own stat leaves this 0 for every file, which would make every
    // folder look like every other.
    EXPECT_NE (idA->index, 0u);

    // The same folder, asked for again with a separator at its end, has to give an equal identity.
    const auto again = FileIdentity::of (juce::File (a.getFullPathName() + juce::File::getSeparatorString()));
    ASSERT_TRUE (again.has_value());
    EXPECT_TRUE (*again == *idA);
    EXPECT_EQ (FileIdentity::realPathOf (a), a);
    EXPECT_FALSE (FileIdentity::of (folder / "missing").has_value());
}

TEST (PlatformFilesTest, ModificationTimesKeepTheirMilliseconds)
{
    test::TempFolder folder;
    const auto file = folder / juce::CharPointer_UTF8 ("T\xc3\xa9st.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));

    // The last three digits are the point: a time kept in whole seconds would read back as
    // 1700000000000.
    const juce::int64 when = 1700000000123;
    setModificationTimeMs (file, when);
    EXPECT_EQ (getModificationTimeMs (file), when);
    // A missing file gives 0, the same as a file dated at the epoch, so 0 alone does not prove
    // that a file exists.
    EXPECT_EQ (getModificationTimeMs (folder / "missing"), 0);
}

// What a scan stores of a file is read at once, and reads as the
// framework's calls one by one would: a file, a folder, a missing path.
TEST (PlatformFilesTest, AttributesReadAtOnceAreTheFrameworksOwn)
{
    test::TempFolder folder;
    const auto file = folder.get().getChildFile (unicodeNames[0]);
    ASSERT_TRUE (file.replaceWithText ("twelve bytes"));
    const auto subfolder = folder / "Sub";
    ASSERT_TRUE (subfolder.createDirectory());

    // The last path is an empty one, which names no file at all.
    for (const auto& path : { file, subfolder, folder / "missing.wav", juce::File() })
    {
        // The expected values are asked of the framework for the same path, so the test holds on
        // each platform, also for what a folder's size or a missing file's times are.
        const auto read = FileAttributes::read (path);
        EXPECT_EQ (read.isFile, path.existsAsFile()) << path.getFullPathName();
        EXPECT_EQ (read.size, path.getSize()) << path.getFullPathName();
        EXPECT_EQ (read.modifiedMs, path.getLastModificationTime().toMilliseconds()) << path.getFullPathName();
        EXPECT_EQ (read.createdMs, path.getCreationTime().toMilliseconds()) << path.getFullPathName();
    }
}

TEST (PlatformFilesTest, RenamesReplaceTheTargetWhateverTheNames)
{
    test::TempFolder folder;

    for (const auto& name : unicodeNames)
    {
        const auto from = folder / name;
        const auto to = folder / ("renamed " + name);
        ASSERT_TRUE (from.replaceWithText ("new"));
        // The target exists beforehand, since some systems' plain rename refuses to replace a
        // file.
        ASSERT_TRUE (to.replaceWithText ("old"));

        EXPECT_TRUE (renameFile (from, to)) << name;
        EXPECT_FALSE (from.exists()) << name;
        // The text tells a real replacement from a target that was left alone.
        EXPECT_EQ (to.loadFileAsString(), "new") << name;
    }

    EXPECT_FALSE (renameFile (folder / "missing", folder / "other"));
}

} // namespace vexa
