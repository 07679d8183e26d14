#include "platform/PrivateTempFolder.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vexa::test
{

namespace
{
    int modeOf (const juce::File& f)
    {
        struct stat st {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 ? (int) (st.st_mode & 0777) : -1;
    }

    // A system temporary folder of the test's own, as another user's machine would have.
    struct SharedTemp
    {
        TempFolder folder;
        ScopedEnvironmentVariable tmp { "TMPDIR", folder.get().getFullPathName() };
        juce::File expected = folder.get().getChildFile ("vexa-" + juce::String ((int) geteuid()));
    };
}

TEST (PrivateTempFolder, IsTheUsersOwnAndNoOneElsesMayEnterIt)
{
    SharedTemp temp;
    const auto downloads = PrivateTempFolder::folder ("downloads");
    EXPECT_EQ (downloads, temp.expected.getChildFile ("downloads"));
    EXPECT_EQ (modeOf (temp.expected), 0700);
    EXPECT_EQ (modeOf (downloads), 0700);
    EXPECT_TRUE (PrivateTempFolder::isPrivateFolder (downloads));

    // One left open by an older version is closed again.
    ::chmod (temp.expected.getFullPathName().toRawUTF8(), 0777);
    EXPECT_EQ (PrivateTempFolder::root(), temp.expected);
    EXPECT_EQ (modeOf (temp.expected), 0700);
}

// What another user could plant in place of the folder is never used: a link
// to a folder of theirs, or a folder they own. Files planted in it stay unread.
TEST (PrivateTempFolder, APlantedLinkOrAnotherUsersFolderIsNeverUsed)
{
    for (const bool asLink : { true, false })
    {
        SharedTemp temp;
        const auto theirs = temp.folder / "theirs";
        theirs.createDirectory();
        theirs.getChildFile ("downloads").createDirectory();
        theirs.getChildFile ("downloads/planted.zip").replaceWithText ("planted");

        if (asLink)
            ASSERT_TRUE (theirs.createSymbolicLink (temp.expected, true));
        else
        {
            ASSERT_TRUE (theirs.moveFileTo (temp.expected));
            // Another user's (the tests run as root, which may hand it over).
            if (geteuid() != 0)
                GTEST_SKIP() << "needs root to give the folder to another user";
            ASSERT_EQ (::chown (temp.expected.getFullPathName().toRawUTF8(), 12345, 12345), 0);
            ASSERT_EQ (::chown (temp.expected.getChildFile ("downloads").getFullPathName().toRawUTF8(), 12345, 12345), 0);
        }

        const auto root = PrivateTempFolder::root();
        EXPECT_NE (root, temp.expected) << asLink;
        EXPECT_TRUE (root.isAChildOf (temp.folder.get())) << asLink;
        EXPECT_TRUE (PrivateTempFolder::isPrivateFolder (root)) << asLink;
        EXPECT_FALSE (PrivateTempFolder::folder ("downloads").getChildFile ("planted.zip").exists()) << asLink;
        EXPECT_EQ (PrivateTempFolder::root(), root) << "one stand-in for the process";
    }
}

TEST (PrivateTempFolder, NewFilesAreCreatedExclusivelyNeverThroughALink)
{
    TempFolder temp;
    const auto file = temp / "new.bin";
    {
        auto out = PrivateTempFolder::createNewFile (file);
        ASSERT_NE (out, nullptr);
        out->writeText ("mine", false, false, nullptr);
    }
    EXPECT_EQ (file.loadFileAsString(), "mine");
    EXPECT_EQ (PrivateTempFolder::createNewFile (file), nullptr) << "a file already there";

    const auto victim = temp / "victim.txt";
    victim.replaceWithText ("keep");
    const auto link = temp / "link.bin";
    ASSERT_TRUE (victim.createSymbolicLink (link, true));
    EXPECT_EQ (PrivateTempFolder::createNewFile (link), nullptr);
    EXPECT_EQ (victim.loadFileAsString(), "keep");
}

} // namespace vexa::test
