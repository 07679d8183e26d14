/*
 * Checks how the data folder and the database path are resolved, using the real per-user
 * application data directory. The fixture removes the Vexa folder around each test, so
 * getDataFolder starts with nothing to find and has to create it, and getDatabaseFile builds on
 * its result. The tests share this one place on disk and change what stands there, so they depend
 * on running one after another.
 */
#include "state/DataFolder.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // Built here independently of getDataFolder, so a changed name or location there makes these
    // tests fail.
    juce::File expectedDataFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vexa");
    }

    struct DataFolderTest : ::testing::Test
    {
        void SetUp() override { expectedDataFolder().deleteRecursively(); }
        void TearDown() override { expectedDataFolder().deleteRecursively(); }
    };
}

TEST_F (DataFolderTest, IsCreatedWithItsParentsOnFirstNeed)
{
    juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).deleteRecursively();

    const auto folder = getDataFolder();
    EXPECT_EQ (folder, expectedDataFolder());
    EXPECT_TRUE (folder.isDirectory());
    // The second call finds the folder already there and must give the same path.
    EXPECT_EQ (getDataFolder(), folder);
    EXPECT_EQ (getDatabaseFile(), folder.getChildFile ("vexa.db3"));
}

TEST_F (DataFolderTest, APlainFileWithTheFolderNameIsReturnedUnchanged)
{
    // Writing the file below needs an existing parent, which an earlier test may have removed.
    expectedDataFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE (expectedDataFolder().replaceWithText ("not a folder"));
    EXPECT_EQ (getDataFolder(), expectedDataFolder());
    EXPECT_TRUE (expectedDataFolder().existsAsFile());
}

TEST_F (DataFolderTest, UserDbLocationRedirectsOnlyToAnExistingFolderNamedExactly)
{
    const auto data = getDataFolder();
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("db elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto marker = data.getChildFile ("config/userDbLocation");
    marker.getParentDirectory().createDirectory();

    const auto plainFile = elsewhere.getChildFile ("plain");
    plainFile.replaceWithText ("x");

    struct Case { juce::String content; juce::File expected; };
    // The marker's text is taken literally: a trailing newline makes it a different path that does
    // not exist, so the default location is used, as it is for empty text. The last case shows
    // that an existing plain file also redirects.
    const Case cases[] = {
        { elsewhere.getFullPathName(),                 elsewhere.getChildFile ("vexa.db3") },
        { elsewhere.getFullPathName() + "\n",          data.getChildFile ("vexa.db3") },
        { "",                                          data.getChildFile ("vexa.db3") },
        { elsewhere.getFullPathName() + "/missing",    data.getChildFile ("vexa.db3") },
        { plainFile.getFullPathName(),                 plainFile.getChildFile ("vexa.db3") },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (marker.replaceWithText (c.content));
        EXPECT_EQ (getDatabaseFile(), c.expected) << c.content;
    }

    elsewhere.deleteRecursively();
}

TEST_F (DataFolderTest, FailureToCreateIsReportedAndGivesAnEmptyPath)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    appData.deleteRecursively();
    appData.replaceWithText ("a file where the parent folder should be");

    int reports = 0;
    juce::String reportedTitle;
    setDataFolderFailureReporter ([&] (const juce::String& title, const juce::String&) { ++reports; reportedTitle = title; });

    EXPECT_EQ (getDataFolder(), juce::File());
    EXPECT_EQ (getDataFolder(), juce::File());
    // A failure is not remembered: two calls make two attempts and two reports.
    EXPECT_EQ (reports, 2);
    EXPECT_EQ (reportedTitle, "Error creating folder");

    // The reporter holds references to locals of this test, so it has to be taken out before they
    // go out of scope.
    setDataFolderFailureReporter (nullptr);
    // TearDown only deletes the Vexa child, so this file would stay and block folder creation in
    // later tests.
    appData.deleteFile();
}

} // namespace vexa
