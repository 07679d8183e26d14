/*
 * Fills the data folder, sends the database to a second folder through config/userDbLocation,
 * deletes everything and checks what is gone, what stays and where the database belongs
 * afterwards.
 */
#include "controller/DataFolderReset.h"
#include "state/DataFolder.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (DataFolderReset, DeletesTheDataFolderAndARedirectedDatabaseButNothingElseThere)
{
    test::TempFolder elsewhere;
    const auto folder = getDataFolder();
    folder.getChildFile ("settings.xml").replaceWithText ("<SETTINGS/>");
    folder.getChildFile ("tagTree.json").replaceWithText ("{}");
    folder.getChildFile ("downloads/pack/a.wav").create();
    folder.getChildFile ("config").createDirectory();
    folder.getChildFile ("config/userDbLocation").replaceWithText (elsewhere.get().getFullPathName());

    ASSERT_EQ (getDatabaseFile(), elsewhere / "vexa.db3");
    // The first three are the database with SQLite's log and shared-memory files, which have to
    // go. The other two must stay, though vexa.db3.old begins with the database's name.
    for (const auto* name : { "vexa.db3", "vexa.db3-wal", "vexa.db3-shm", "my own notes.txt", "vexa.db3.old" })
        (elsewhere / name).replaceWithText ("x");

    EXPECT_TRUE (DataFolderReset::deleteEverything().isEmpty());

    // The redirect was stored in here, so it goes too.
    EXPECT_FALSE (folder.exists());
    EXPECT_FALSE ((elsewhere / "vexa.db3").exists());
    EXPECT_FALSE ((elsewhere / "vexa.db3-wal").exists());
    EXPECT_FALSE ((elsewhere / "vexa.db3-shm").exists());
    EXPECT_TRUE ((elsewhere / "my own notes.txt").existsAsFile());
    EXPECT_TRUE ((elsewhere / "vexa.db3.old").existsAsFile());

    // The next user finds a fresh folder at the default place.
    EXPECT_EQ (getDatabaseFile(), getDataFolder().getChildFile ("vexa.db3"));
    EXPECT_TRUE (getDataFolder().isDirectory());
}

} // namespace vexa
