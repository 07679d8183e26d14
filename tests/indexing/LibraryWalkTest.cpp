/*
 * Builds a small tree on disk and runs the three walks of LibraryWalk over it: audio files,
 * folders, and audio entries per folder. The tree mixes non-ASCII names, an upper-case extension,
 * an empty folder, files that are not to be listed and, outside Windows, a link to its own root.
 * Each walk is then checked by membership and by size, so a missing, extra or repeated entry
 * shows.
 */
#include "indexing/LibraryWalk.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include <unistd.h>
#endif

namespace vexa
{

// The walk on each platform's own directory calls: names outside any one
// code page, paths joined with the platform's separator, a folder entered
// once however many ways lead to it.
TEST (LibraryWalkTest, FindsEveryFileAndFolderByItsOwnPath)
{
    test::TempFolder folder;
    const auto root = folder / juce::CharPointer_UTF8 ("Biblioth\xc3\xa8que");
    const juce::String paths[] = { juce::CharPointer_UTF8 ("Kicks/Caf\xc3\xa9 Kick.WAV"),
                                   juce::CharPointer_UTF8 ("Kicks/\xd0\x91\xd0\xb0\xd1\x81/\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0.flac"),
                                   "Loops/loop.aif",
                                   "top.ogg" };

    for (const auto& path : paths)
        ASSERT_TRUE (root.getChildFile (path).create()) << path;

    ASSERT_TRUE (root.getChildFile ("Loops/._loop.aif").create());
    ASSERT_TRUE (root.getChildFile ("Loops/notes.txt").create());
    ASSERT_TRUE (root.getChildFile ("Empty").createDirectory());

#if ! JUCE_WINDOWS
    // A link back up the tree: walked once, not round.
    ASSERT_EQ (::symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("Loops/up").getFullPathName().toRawUTF8()), 0);
#endif

    juce::SharedResourcePointer<MainLog> log;
    juce::Array<juce::File> files;
    ASSERT_TRUE (LibraryWalk::findAudioFiles (root, files, *log));
    EXPECT_EQ (files.size(), 4);

    for (const auto& path : paths)
        EXPECT_TRUE (files.contains (root.getChildFile (path))) << path;

    for (const auto& file : files)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();

    juce::Array<juce::File> folders;
    ASSERT_TRUE (LibraryWalk::findFolders (root, folders, *log));
    // Kicks, its Cyrillic subfolder, Loops and Empty make four. The root is not among its own
    // folders, and the link is not listed.
    EXPECT_EQ (folders.size(), 4);

    for (const auto* name : { "Kicks", "Loops", "Empty" })
        EXPECT_TRUE (folders.contains (root.getChildFile (name))) << name;

    EXPECT_TRUE (folders.contains (root.getChildFile (juce::CharPointer_UTF8 ("Kicks/\xd0\x91\xd0\xb0\xd1\x81"))));

    std::map<juce::String, int> counts;
    ASSERT_TRUE (LibraryWalk::countAudioEntriesBelow (root, counts, *log));
    // Counts are per folder, not per subtree: Kicks has 1 although its subfolder holds another
    // file.
    EXPECT_EQ (counts[root.getFullPathName()], 1);
    EXPECT_EQ (counts[root.getChildFile ("Kicks").getFullPathName()], 1);
    EXPECT_EQ (counts[root.getChildFile ("Loops").getFullPathName()], 2); // "._" names counted here
    EXPECT_EQ (counts[root.getChildFile ("Empty").getFullPathName()], 0);
    // The root has an entry here, with the four folders. The Cyrillic folder is not looked up
    // above, so its entry can only come from the walk.
    EXPECT_EQ (counts.size(), 5u);
}

} // namespace vexa
