/*
 * Checks how LocalDataService stores libraries (sources) and their folders, and how file rows
 * follow when these are moved, renamed, merged or removed. Tests build a small tree through the
 * fixture, run an operation and compare ids, paths and counts. The rule behind most of them is
 * that an id survives such a change, because files, tags and folders refer to each other by id.
 * Sources also live in memory in the shared library object, which a test fills itself or lets
 * getAllFileSources() fill from the database. Paths must match exactly, with respect to case and
 * without wildcards.
 */
#include "platform/FileTimes.h"
#include "state/TagNode.h"
#include "support/DatabaseTestHelpers.h"
#include "support/FixtureSource.h"
#include "support/LibraryStorageFixture.h"

namespace vexa
{

namespace
{
    using Fixture = test::LibraryStorageFixture;

    // GoogleTest names a suite after its fixture class, so two empty types split the tests into
    // two suites that can be run separately while sharing the same set-up.
    struct LibraryStorage : Fixture {};
    struct FileMoveStorage : Fixture {};

    // For results whose order is not fixed. It works on its own copy, and a duplicate id would
    // still make a comparison fail.
    std::vector<int> sorted (std::vector<int> ids)
    {
        std::sort (ids.begin(), ids.end());
        return ids;
    }

    // Names a user's library may hold; each must be stored and found as it is.
    const juce::StringArray awkwardNames {
        "with space", "it's \"quoted\"", "100%", "under_score", juce::String::fromUTF8 ("Ünïcødé ドラム"), ".hidden", "back\\slash",
        juce::String::repeatedString ("long folder name ", 12).trim(),
    };
}

TEST_F (LibraryStorage, ARootStoredAgainKeepsItsSourceAndFolderIds)
{
    const auto root = disk ("Library");
    // Stores the source and the row of its root folder in one call and returns both ids. The
    // numbers are the file count, the tagged count and the product id.
    const auto [sourceId, rootFolderId] = service.sources().createSourceWithRoot (root, "Library", 3, 1, 0, "user-7");
    library->addSource (sourceId, root, rootFolderId, "Library", {}, false);
    const auto kicks = disk ("Library/Kicks");
    const auto kicksId = service.folders().addFolder (kicks, sourceId, rootFolderId, 1);
    const auto fileId = addFile (sourceId, kicks.getChildFile ("k.wav"));

    // The same root again, with other values and no user. The ids must be the old ones and the
    // file count becomes 5, while the entry for user-7 from the first call stays.
    const auto [againSourceId, againRootFolderId] = service.sources().createSourceWithRoot (root, "Renamed", 5, 2, 0, {});
    EXPECT_EQ (againSourceId, sourceId);
    EXPECT_EQ (againRootFolderId, rootFolderId);
    // A known folder is also stored in place: its id stays and its file count goes from 1 to 4.
    EXPECT_EQ (service.folders().addFolder (kicks, sourceId, rootFolderId, 4), kicksId);

    EXPECT_EQ (scalar ("SELECT count(*) FROM filesources"), 1);
    EXPECT_EQ (scalar ("SELECT file_count FROM filesources"), 5);
    EXPECT_EQ (scalar ("SELECT status FROM filesources"), SourceStatus::Tagging);
    EXPECT_EQ (scalar ("SELECT count(*) FROM user_products WHERE user_id = 'user-7'"), 1);
    EXPECT_EQ (scalar ("SELECT child_count FROM folders WHERE id = " + std::to_string (kicksId)), 4);
    // The file still points to a folder and a source that exist, which would not hold if storing
    // again had replaced the rows.
    EXPECT_EQ (fileRow (fileId), expectedRow ("Kicks", "k.wav", sourceId, kicksId));

    // A folder needs a stored parent. With -1 the call throws and leaves no row behind.
    EXPECT_THROW (service.folders().addFolder (disk ("Library/Other"), sourceId, -1, 0), std::runtime_error);
    EXPECT_EQ (folderId (disk ("Library/Other")), -1);
}

TEST_F (LibraryStorage, EveryStoredSourceLoadsEvenWithoutItsRootFolderRow)
{
    const auto first = addLibrary (disk ("First"));
    const auto second = addLibrary (disk ("Second"));
    // The status is a set of bits, so several states can hold at once and must all come back from
    // the database.
    service.sources().setSourceStatus (second, SourceStatus::UpToDate | SourceStatus::KeepMissing);
    // Takes away the root folder row of the first library while its source row stays, so that
    // loading has to cope with the gap.
    service.getDatabase().database().exec ("DELETE FROM folders WHERE path = '" + disk ("First").getFullPathName().toStdString() + "'");
    // Memory is emptied so that what is found below can only have come from the load.
    library->clear();

    service.sources().getAllFileSources();

    ASSERT_EQ (library->getSourceIds(), (std::set<int> { first, second }));
    EXPECT_EQ (library->getSource (first)->getRoot(), disk ("First"));
    EXPECT_EQ (library->getSource (first)->getRootFolderId(), folderId (disk ("First")));
    // folderId gives -1 for a path without a row. If the row were still missing, the comparison
    // above could pass with -1 on both sides.
    EXPECT_NE (folderId (disk ("First")), -1) << "the missing root row is stored again";
    EXPECT_EQ (library->getSource (second)->getStatus(), SourceStatus::UpToDate | SourceStatus::KeepMissing);
    EXPECT_EQ (library->getSource (second)->getRootFolderId(), folderId (disk ("Second")));
}

TEST_F (LibraryStorage, AFreshWriterOnTheSameFileReadsTheSameLibraryBack)
{
    // A scanned fixture tree with tagged and untagged files, and a store pack.
    const auto root = disk ("Fixture Lib_%");
    const juce::StringArray relativeFiles { "top.wav", "Drums/Kick_1.wav", "Drums/it's 2.wav", "Loops/Deep/.loop.wav" };

    for (const auto& relative : relativeFiles)
        ASSERT_TRUE (test::writeWav (root.getChildFile (relative)));

    const auto [localId, localRootId] = service.sources().createSourceWithRoot (root, "Fixture Lib_%", relativeFiles.size(), 1);
    // The first snapshot reads the library as filled here by hand, the second as filled from the
    // database. The counts given to addSource must therefore be the same as those stored above.
    FileSourceInfo localInfo;
    localInfo.fileCount = relativeFiles.size();
    localInfo.taggedCount = 1;
    const auto local = library->addSource (localId, root, localRootId, "Fixture Lib_%", localInfo, false);
    // The counts add up to the four files. "Loops" holds only a sub-folder and is not in the map.
    service.folders().addFolders (*local, { root.getChildFile ("Drums"), root.getChildFile ("Loops"), root.getChildFile ("Loops/Deep") },
                                  { { root, 1 }, { root.getChildFile ("Drums"), 2 }, { root.getChildFile ("Loops/Deep"), 1 } });

    const auto kick = std::make_shared<TagNode> ("Kick", 101, nullptr, TagNode::standardTag);

    // Only "Drums/Kick_1.wav" contains "Kick", so one file gets the tag and three are stored as
    // untagged, in line with the tagged count of 1.
    for (const auto& relative : relativeFiles)
        ASSERT_TRUE (service.files().addLocalFile (root.getChildFile (relative), *local,
                                                   relative.contains ("Kick") ? std::vector<TagNode::Ptr> { kick } : std::vector<TagNode::Ptr> {}));

    service.sources().setSourceStatus (localId, SourceStatus::UpToDate | SourceStatus::KeepMissing);

    const auto packRoot = disk ("Downloads/Pack");
    // The product id needs more than 32 bits, so it would come back changed if it passed through
    // an int on the way.
    const auto [packId, packRootId] = service.sources().createSourceWithRoot (packRoot, "Pack", 12, 0, 1234567890123, "user-7");
    FileSourceInfo packInfo;
    packInfo.fileCount = 12;
    packInfo.productId = 1234567890123;
    library->addSource (packId, packRoot, packRootId, "Pack", packInfo, false);
    service.sources().setSourceStatus (packId, SourceStatus::StorePack | SourceStatus::UpToDate);

    // Every record is turned into one line of text, so that two states can be compared whole and a
    // difference is readable in the test's output.
    struct Snapshot
    {
        std::vector<std::string> sources;
        std::vector<std::string> files, folders, tagRows;
    };

    // The service is a parameter so that the same code describes the state before and after the
    // restart. The list of sources comes from the shared library object, the files and folders
    // from the given service.
    const auto snapshot = [this] (LocalDataService& writer)
    {
        Snapshot shot;

        for (const auto& s : library->getSources())
        {
            shot.sources.push_back (juce::StringArray { juce::String (s->getId()), s->getRoot().getFullPathName(), juce::String (s->getRootFolderId()),
                                                        s->getName(), juce::String (s->getStatus()), juce::String (s->getFileCount()),
                                                        juce::String (s->getTaggedCount()), juce::String (s->getAnalysedCount()),
                                                        juce::String (s->getOrder()), juce::String (s->getProductId()) }
                                        .joinIntoString ("|").toStdString());

            for (const auto& [id, file] : writer.files().getSourceFiles (s->getId()))
                shot.files.push_back (std::to_string (id) + "|" + file.getFullPathName().toStdString());

            for (const auto& f : writer.folders().getSourceFolders (s->getId()))
                shot.folders.push_back (std::to_string (f.id) + "|" + f.path.getFullPathName().toStdString() + "|" + std::to_string (f.parentId)
                                        + "|" + std::to_string (f.fileCount));
        }

        shot.tagRows = test::queryRows (writer.getDatabasePath(), "SELECT file_id, tag_id, file_path, file_name, folder_id FROM file_tags ORDER BY id");
        return shot;
    };

    const auto before = snapshot (service);
    // The sizes are checked first because two empty snapshots would be equal as well, and the
    // comparison at the end would prove nothing.
    ASSERT_EQ (before.sources.size(), 2u);
    ASSERT_EQ (before.files.size(), (size_t) relativeFiles.size());
    // Four folders of the local library, counting its root, and the root of the pack.
    ASSERT_EQ (before.folders.size(), 5u);
    // One tag row for each file: Kick for one of them and Untagged for the other three.
    ASSERT_EQ (before.tagRows.size(), (size_t) relativeFiles.size());

    // As a new process would: nothing in memory, a new writer on the same file.
    const auto databaseFile = service.getDatabasePath();
    // The first writer lets go of the file before the second opens it, and the path was read while
    // it was still open.
    service.close();
    library->clear();

    LocalDataService fresh;
    ASSERT_TRUE (fresh.open (databaseFile, true));
    // Fills the emptied library object again. Without this call the second snapshot would find no
    // sources to walk through.
    fresh.sources().getAllFileSources();

    const auto after = snapshot (fresh);
    EXPECT_EQ (after.sources, before.sources);
    EXPECT_EQ (after.files, before.files);
    EXPECT_EQ (after.folders, before.folders);
    EXPECT_EQ (after.tagRows, before.tagRows);
    EXPECT_TRUE (library->hasLocalSources());
    // The loaded sources must also work for lookups by path, not only show the right values.
    EXPECT_EQ (library->findSourceContaining (root.getChildFile ("Drums/Kick_1.wav")), library->getSource (localId));
    EXPECT_TRUE (fresh.files().fileExists (root.getChildFile ("Loops/Deep/.loop.wav"), library->getSource (localId).get()));
}

TEST_F (LibraryStorage, SourceStatusIsStoredAndMirroredInTheLibrary)
{
    const auto id = addLibrary (disk ("Lib"));
    service.sources().setSourceStatus (id, SourceStatus::Analysing | SourceStatus::KeepMissing);
    EXPECT_EQ (scalar ("SELECT status FROM filesources"), SourceStatus::Analysing | SourceStatus::KeepMissing);

    // Takes out one bit and leaves the others: Analysing with KeepMissing becomes Analysing, in
    // the row and in memory alike.
    service.sources().clearSourceKeepMissing (*library->getSource (id));
    EXPECT_EQ (scalar ("SELECT status FROM filesources"), SourceStatus::Analysing);
    EXPECT_EQ (library->getSource (id)->getStatus(), SourceStatus::Analysing);

    // No source has the id -1. The call must simply return, since an exception would end the test
    // here.
    service.sources().setSourceStatus (-1, SourceStatus::UpToDate);
    service.sources().setSourceName (id, "It's 100%_new");
    service.sources().storeFileCounts (id, 12, 7);
    service.sources().setSourceProductId (id, 1234567890123);
    // All four values are tested in one condition, so the count is 1 only if each of them was
    // stored. The doubled quote is SQL's way to write one quote inside a literal.
    EXPECT_EQ (scalar ("SELECT count(*) FROM filesources WHERE name = 'It''s 100%_new' AND file_count = 12 AND tagged_count = 7 "
                       "AND product_id = 1234567890123"), 1);
}

TEST_F (LibraryStorage, AwkwardNamesAreStoredAndFoundExactly)
{
    const auto root = disk ("Library");
    const auto sourceId = addLibrary (root);

    for (const auto& name : awkwardNames)
    {
        // The name appears as a folder, again as a folder inside it, and as the file, so a match
        // on just a part of the path would be noticed.
        const auto folder = disk ("Library/" + name + "/" + name);
        const auto file = folder.getChildFile (name + ".wav");
        const auto id = service.folders().getOrAddFolder (folder, sourceId);
        const auto fileId = addFile (sourceId, file);

        EXPECT_EQ (service.folders().getFolderPath (id), std::optional<juce::File> (folder)) << name;
        // The folder has nothing below it, so the answer must be its own id alone. A "%" or "_"
        // read as a wildcard could bring in more.
        EXPECT_EQ (service.folders().getFolderIdsUnderPath (folder), std::vector<int> { id }) << name;
        EXPECT_TRUE (service.files().fileExists (file)) << name;
        // Even a name without letters, such as "100%", differs here, because the extension is in
        // upper case too.
        EXPECT_FALSE (service.files().fileExists (folder.getChildFile (name.toUpperCase() + ".WAV"))) << name;
        EXPECT_EQ (service.files().getFilesInSourceFolder (sourceId, folder), (std::map<juce::String, int> { { file.getFileName(), fileId } })) << name;

        const auto parents = service.folders().getFolderParents (folder);
        // The chain is the root, the outer folder and the inner one. The outer folder was never
        // added by itself; getOrAddFolder stored it on the way down.
        ASSERT_EQ (parents.size(), 3u) << name;
        EXPECT_EQ (parents.front().path, root);
        EXPECT_EQ (parents.back().path, folder);
    }

    const auto files = service.files().getSourceFiles (sourceId);
    ASSERT_EQ (files.size(), (size_t) awkwardNames.size());

    for (const auto& [id, file] : files)
        EXPECT_TRUE (awkwardNames.contains (file.getFileNameWithoutExtension())) << file.getFullPathName();
}

TEST_F (LibraryStorage, FolderTreesAreMatchedExactlyNeverAsPatterns)
{
    const auto sourceId = addLibrary (disk ("Lib"));
    // Each name is a near miss for another. "Dr_ms" and "D%" would match "Drums" as patterns,
    // "drums" would if case were ignored, and "Drums 2" starts with the same text. "Drums0" lies
    // just outside a range search, because "0" is the character that follows "/".
    const juce::StringArray folders { "Drums", "Drums/Kicks", "Drums 2", "Drums_", "drums", "Dr_ms", "D%", "Drums0" };
    std::map<juce::String, int> ids, files;

    for (const auto& name : folders)
    {
        ids[name] = service.folders().getOrAddFolder (disk ("Lib/" + name), sourceId);
        files[name] = addFile (sourceId, disk ("Lib/" + name).getChildFile ("s.wav"), 6);
    }

    struct Case { juce::String folder; juce::StringArray expected; };
    const Case cases[] = {
        { "Drums", { "Drums", "Drums/Kicks" } },
        { "Dr_ms", { "Dr_ms" } },
        { "D%",    { "D%" } },
        { "drums", { "drums" } },
    };

    for (const auto& c : cases)
    {
        // The names of a case are turned into the folder and file ids that were noted when the
        // rows were added.
        std::vector<int> expectedFolders, expectedFiles;

        for (const auto& name : c.expected)
        {
            expectedFolders.push_back (ids[name]);
            expectedFiles.push_back (files[name]);
        }

        const auto found = service.folders().getFolderIdsUnderPath (disk ("Lib/" + c.folder));
        // This has to end the test when it fails, because front() on an empty vector is undefined.
        ASSERT_FALSE (found.empty());
        EXPECT_EQ (found.front(), ids[c.folder]) << "the folder itself comes first";
        EXPECT_EQ (sorted (found), sorted (expectedFolders)) << c.folder;
        EXPECT_EQ (sorted (service.files().getDownloadedFileIdsUnderPath (sourceId, disk ("Lib/" + c.folder))), sorted (expectedFiles)) << c.folder;
        // Counts only files directly in the folder. "Drums" gives 1 here, while the call above
        // also finds the file in "Drums/Kicks" and gives 2.
        EXPECT_EQ (service.files().getFilesInSourceFolder (sourceId, disk ("Lib/" + c.folder)).size(), 1u) << c.folder;
    }

    // Asked from the root, all eight files are found, which shows that the short results above are
    // not due to missing rows.
    EXPECT_EQ (service.files().getDownloadedFileIdsUnderPath (sourceId, disk ("Lib")).size(), (size_t) folders.size());
    // "Drum" is only the beginning of stored names, and the next path is that of a file. Neither
    // is a folder.
    EXPECT_FALSE (service.folders().folderExists (disk ("Lib/Drum")));
    EXPECT_FALSE (service.folders().folderExists (disk ("Lib/Drums/s.wav")));
}

TEST_F (LibraryStorage, ScannedFoldersGetTheirParentsCountsAndTimes)
{
    const auto root = disk ("Lib");
    const auto sourceId = addLibrary (root);
    const auto source = library->getSource (sourceId);

    // "Deep/er" is listed without its parent: the parent is added first.
    const juce::Array<juce::File> scanned { disk ("Lib/A"), disk ("Lib/A/B"), disk ("Lib/Deep/er") };
    // "A" and the unlisted "Deep" are left out, so the counts do not cover every folder that gets
    // a row.
    const std::map<juce::File, int> counts { { root, 2 }, { disk ("Lib/A/B"), 3 }, { disk ("Lib/Deep/er"), 1 } };
    const auto map = service.folders().addFolders (*source, scanned, counts);

    // The map holds the root, the three scanned folders and "Deep", which was added on the way.
    ASSERT_EQ (map.size(), 5u);
    EXPECT_EQ (map.at (root), source->getRootFolderId());

    const auto folders = service.folders().getSourceFolders (sourceId);
    ASSERT_EQ (folders.size(), 5u);
    std::map<juce::File, FolderRecord> byPath;
    for (const auto& f : folders)
        byPath[f.path] = f;

    // A library's root has the parent id 0, which marks the top of the tree.
    EXPECT_EQ (byPath[root].parentId, 0);
    EXPECT_EQ (byPath[root].fileCount, 2);
    EXPECT_EQ (byPath[disk ("Lib/A/B")].parentId, map.at (disk ("Lib/A")));
    EXPECT_EQ (byPath[disk ("Lib/A/B")].fileCount, 3);
    EXPECT_EQ (byPath[disk ("Lib/Deep")].parentId, source->getRootFolderId());
    // A folder that was only added as a parent has no count of its own and gets 0.
    EXPECT_EQ (byPath[disk ("Lib/Deep")].fileCount, 0);
    EXPECT_EQ (byPath[disk ("Lib/Deep/er")].parentId, map.at (disk ("Lib/Deep")));
    // The time is the folder's modification time on disk, not the moment at which the row was
    // written.
    EXPECT_EQ (byPath[disk ("Lib/A")].lastModified, getModificationTimeMs (disk ("Lib/A")));

    const auto children = service.folders().getChildFolders (source->getRootFolderId());
    ASSERT_EQ (children.size(), 2u);
    EXPECT_EQ (children[0].path, disk ("Lib/A"));
    EXPECT_TRUE (children[0].hasChildFolders);
    // getChildFolders returns the two folders directly below the root, whereas this call goes down
    // the whole tree and also returns "A/B" and "Deep/er".
    EXPECT_EQ (sorted (service.folders().getChildFolderIds (source->getRootFolderId())).size(), 4u);
    EXPECT_FALSE (service.folders().hasChildFolders (map.at (disk ("Lib/A/B"))));

    // Folders that appear later are added once, under their stored parent.
    service.folders().addUnscannedFolders (*source, { disk ("Lib/A/B/C"), disk ("Lib/A/B/C/D"), disk ("Lib/A"), disk ("Lib/New") });
    // Three folders are new and make 8 out of 5; "A" was stored before and is not added a second
    // time.
    EXPECT_EQ (service.folders().getSourceFolders (sourceId).size(), 8u);
    EXPECT_EQ (service.folders().getFolderParents (disk ("Lib/A/B/C/D")).size(), 5u);

    addFile (sourceId, disk ("Lib/A/B/C").getChildFile ("x.wav"));
    // child_count holds the number of files. The counts given above add up to 6, but only one file
    // has a row, so counting again from the rows must give a sum of 1.
    service.folders().recountFolderFiles (sourceId);
    EXPECT_EQ (scalar ("SELECT sum(child_count) FROM folders"), 1);
}

TEST_F (LibraryStorage, RemovingAFolderLeavesItsLookAlikeSiblings)
{
    const auto sourceId = addLibrary (disk ("Lib"));
    // Read as a pattern, "Kick_1" would also take "KickA1", and "Kick%" would take every name here
    // that starts with "Kick".
    const juce::StringArray names { "Kick_1", "KickA1", "Kick%", "Kick 2", "kick_1", "Kick_1/Sub" };
    std::map<juce::String, int> files;

    for (const auto& name : names)
    {
        service.folders().getOrAddFolder (disk ("Lib/" + name), sourceId);
        files[name] = addFile (sourceId, disk ("Lib/" + name).getChildFile ("k.wav"));
    }

    for (const auto& removed : { "Kick_1", "Kick%" })
    {
        // Only the named folder and its own file go. "Kick_1/Sub" keeps its row and its file,
        // although it lies below a folder that was removed.
        EXPECT_EQ (service.files().removeFolder (sourceId, disk ("Lib/" + juce::String (removed))), 1);
        EXPECT_EQ (folderId (disk ("Lib/" + juce::String (removed))), -1);
        // A file without a row comes back from fileRow with an empty name.
        EXPECT_EQ (fileRow (files[removed]).name, juce::String());
    }

    for (const auto& kept : { "KickA1", "Kick 2", "kick_1", "Kick_1/Sub" })
    {
        EXPECT_NE (folderId (disk ("Lib/" + juce::String (kept))), -1) << kept;
        EXPECT_EQ (fileRow (files[kept]).name, "k.wav") << kept;
    }

    // An unknown source: nothing goes.
    EXPECT_EQ (service.files().removeFolder (999, disk ("Lib/KickA1")), 0);
    EXPECT_NE (folderId (disk ("Lib/KickA1")), -1);
}

// A folder new deep in a library joins its stored parent: the stored folders
// above it keep their ids, parents and counts, a new file in one of them
// counted; a row another library left at a listed path is taken over.
TEST_F (LibraryStorage, ANewFolderDeepInALibraryLeavesItsStoredAncestorsAsTheyWere)
{
    const auto sourceId = addLibrary (disk ("Lib"));
    const auto a = service.folders().getOrAddFolder (disk ("Lib/A"), sourceId);
    const auto b = service.folders().getOrAddFolder (disk ("Lib/A/B"), sourceId);
    // Stored counts of 3 and 2 that the later call must not reset.
    service.folders().addFolderChildCountById (a, 3);
    service.folders().addFolderChildCountById (b, 2);
    const auto otherId = addLibrary (disk ("Other"));
    // This path lies in "Lib", but its row belongs to the other library, with that library's root
    // as parent and a count of 7.
    const auto foreign = service.folders().addFolder (disk ("Lib/A/Left"), otherId, folderId (disk ("Other")), 7);

    // "A" and "A/B" are not in the list of new folders. They are needed as parents, and "A/B" has
    // one new file in the counts.
    const auto added = service.folders().addFolders (*library->getSource (sourceId), { disk ("Lib/A/B/New"), disk ("Lib/A/Left") },
                                                     { { disk ("Lib/A/B"), 1 }, { disk ("Lib/A/B/New"), 1 } });

    // Parent, file count and library of a row.
    const auto row = [this] (int id)
    {
        // Reads one column as a number. The three values are then joined into one text, so that a
        // single comparison covers the whole row.
        const auto column = [&] (const char* name) { return std::to_string (scalar ("SELECT " + std::string (name) + " FROM folders WHERE id = " + std::to_string (id))); };
        return column ("parent_id") + " " + column ("child_count") + " " + column ("source_id");
    };
    const auto expected = [] (int parentId, int count, int source)
    {
        return std::to_string (parentId) + " " + std::to_string (count) + " " + std::to_string (source);
    };

    // Nothing was counted for "A", so it keeps its 3.
    EXPECT_EQ (row (a), expected (folderId (disk ("Lib")), 3, sourceId));
    // The new count is added to the stored one: 2 and 1 make 3. Writing the passed count alone
    // would give 1 and lose the files already there.
    EXPECT_EQ (row (b), expected (a, 3, sourceId)) << "its new file counted, its stored ones kept";
    const auto newId = folderId (disk ("Lib/A/B/New"));
    EXPECT_EQ (row (newId), expected (b, 1, sourceId));
    EXPECT_EQ (folderId (disk ("Lib/A/Left")), foreign);
    // The row keeps its id but changes everything else: its parent is now "A", its library is this
    // one, and the old count of 7 gives way to 0 because no files were counted for it.
    EXPECT_EQ (row (foreign), expected (a, 0, sourceId));
    // The returned map also names the stored folders on the way down, so a caller can look up the
    // folder of any file without a further query.
    EXPECT_EQ (added, (FolderStore::FolderMap { { disk ("Lib"), folderId (disk ("Lib")) }, { disk ("Lib/A"), a }, { disk ("Lib/A/B"), b },
                                                { disk ("Lib/A/B/New"), newId }, { disk ("Lib/A/Left"), foreign } }));
}

TEST_F (LibraryStorage, LibraryReplacementRebasesPathsAndKeepsIds)
{
    // Two libraries side by side that are about to become ordinary folders of one library at
    // "Lib".
    const auto drums = addLibrary (disk ("Lib/Drums"));
    const auto hidden = addLibrary (disk ("Lib/.hidden"));
    const auto kicksFolder = service.folders().getOrAddFolder (disk ("Lib/Drums/Kicks"), drums);
    const auto dotFolder = service.folders().getOrAddFolder (disk ("Lib/.hidden/.sub"), hidden);
    const auto inDrums = addFile (drums, disk ("Lib/Drums").getChildFile ("a.wav"));
    const auto inKicks = addFile (drums, disk ("Lib/Drums/Kicks").getChildFile ("k.wav"));
    const auto inHidden = addFile (hidden, disk ("Lib/.hidden").getChildFile ("h.wav"));
    const auto inDotSub = addFile (hidden, disk ("Lib/.hidden/.sub").getChildFile ("d.wav"));
    // The former roots have folder rows too, and the files in them must go on pointing to the same
    // ids.
    const auto drumsRoot = folderId (disk ("Lib/Drums"));
    const auto hiddenRoot = folderId (disk ("Lib/.hidden"));

    const auto sep = juce::File::getSeparatorString();
    {
        auto writer = service.getDatabase();
        // Everything up to the COMMIT belongs together. Halfway through, files of one old library
        // already have new paths while the other still has its old ones, and that state must not
        // be stored by itself.
        writer.database().exec ("BEGIN");
        const auto [libId, libFolder] = service.sources().createSourceWithRoot (disk ("Lib"), "Lib");
        library->addSource (libId, disk ("Lib"), libFolder, "Lib", {}, false);

        for (const auto& [oldId, prefix] : { std::pair<int, juce::String> { drums, "Drums" + sep }, { hidden, ".hidden" + sep } })
        {
            // The folders and both sets of paths go over to the new library first. The old source
            // row is removed last, when nothing refers to it any more.
            service.sources().moveFoldersToSource (oldId, libId);
            service.sources().rebaseSourceFileTagPaths (prefix, oldId, libId);
            service.sources().rebaseSourceFilePaths (prefix, oldId, libId);
            service.sources().removeSourceRow (oldId);
        }

        writer.database().exec ("COMMIT");

        // The prefix "Drums/" turns the root path "." into "Drums" and "Kicks" into "Drums/Kicks".
        EXPECT_EQ (fileRow (inDrums), expectedRow ("Drums", "a.wav", libId, drumsRoot));
        EXPECT_EQ (fileRow (inKicks), expectedRow ("Drums" + sep + "Kicks", "k.wav", libId, kicksFolder));
        EXPECT_EQ (fileRow (inHidden), expectedRow (".hidden", "h.wav", libId, hiddenRoot));
        // ".sub" begins with a dot but is not the root path ".", so it must become ".hidden/.sub"
        // with its own dot kept.
        EXPECT_EQ (fileRow (inDotSub), expectedRow (".hidden" + sep + ".sub", "d.wav", libId, dotFolder));
        // The new root, the two former roots and one sub-folder from each.
        EXPECT_EQ (scalar ("SELECT count(*) FROM folders WHERE source_id = " + std::to_string (libId)), 5);
        EXPECT_EQ (scalar ("SELECT count(*) FROM filesources"), 1);
    }
}

TEST_F (LibraryStorage, ANewBasePathReplacesOnlyTheStartOfEachPath)
{
    const auto root = disk ("base");
    const auto sourceId = addLibrary (root);
    // "base" occurs twice in this path. Replacing every occurrence would also rename the inner
    // folder.
    const auto recurring = service.folders().getOrAddFolder (disk ("base/x/base"), sourceId);
    // This library only begins with the same text and is no part of the moved one, so a plain
    // prefix test would wrongly change it.
    const auto lookAlike = library->getSource (addLibrary (disk ("base 2")))->getRootFolderId();

    const auto moved = disk ("moved");
    service.sources().setSourceBasePath (sourceId, root.getFullPathName(), moved.getFullPathName());

    // base/x/base becomes moved/x/base.
    EXPECT_EQ (service.folders().getFolderPath (recurring), std::optional<juce::File> (moved.getChildFile ("x/base")));
    EXPECT_EQ (service.folders().getFolderPath (lookAlike), std::optional<juce::File> (disk ("base 2")));
    // The root folder's row is changed in place, so the id held in memory is still right.
    EXPECT_EQ (folderId (moved), library->getSource (sourceId)->getRootFolderId());
    EXPECT_EQ (scalar ("SELECT count(*) FROM filesources WHERE path = '" + moved.getFullPathName().toStdString() + "'"), 1);
}

TEST_F (FileMoveStorage, AMovedOrRenamedFolderKeepsItsIds)
{
    const auto sourceId = addLibrary (disk ("Lib"));
    const auto drums = service.folders().getOrAddFolder (disk ("Lib/Drums_1"), sourceId);
    const auto kicks = service.folders().getOrAddFolder (disk ("Lib/Drums_1/Kicks"), sourceId);
    // "DrumsX1" would match "Drums_1" if the underscore were a wildcard, and would then be moved
    // along.
    const auto lookAlike = service.folders().getOrAddFolder (disk ("Lib/DrumsX1"), sourceId);
    const auto percussion = service.folders().getOrAddFolder (disk ("Lib/Percussion"), sourceId);
    const auto inDrums = addFile (sourceId, disk ("Lib/Drums_1").getChildFile ("a.wav"));
    const auto inKicks = addFile (sourceId, disk ("Lib/Drums_1/Kicks").getChildFile ("k.wav"));
    const auto inLookAlike = addFile (sourceId, disk ("Lib/DrumsX1").getChildFile ("x.wav"));
    const auto sep = juce::File::getSeparatorString();

    // The new place comes first, then the old one. This test moves nothing on disk; it looks at
    // the rows only.
    service.folders().moveFolder (disk ("Lib/Percussion/Drums_1"), disk ("Lib/Drums_1"));

    EXPECT_EQ (service.folders().getFolderPath (drums), std::optional<juce::File> (disk ("Lib/Percussion/Drums_1")));
    EXPECT_EQ (service.folders().getFolderPath (kicks), std::optional<juce::File> (disk ("Lib/Percussion/Drums_1/Kicks")));
    EXPECT_EQ (service.folders().getFolderParents (disk ("Lib/Percussion/Drums_1/Kicks")).size(), 4u);
    // The moved folder gets a new parent, while the folders inside it keep theirs.
    EXPECT_EQ (scalar ("SELECT parent_id FROM folders WHERE id = " + std::to_string (drums)), percussion);
    EXPECT_EQ (fileRow (inDrums), expectedRow ("Percussion" + sep + "Drums_1", "a.wav", sourceId, drums));
    // The path of a file further down changes as well, although neither its folder id nor its own
    // id does.
    EXPECT_EQ (fileRow (inKicks), expectedRow ("Percussion" + sep + "Drums_1" + sep + "Kicks", "k.wav", sourceId, kicks));
    EXPECT_EQ (fileRow (inLookAlike), expectedRow ("DrumsX1", "x.wav", sourceId, lookAlike));

    // A rename is a move within the same parent.
    service.folders().moveFolder (disk ("Lib/Percussion/Drums 100%"), disk ("Lib/Percussion/Drums_1"));
    EXPECT_EQ (fileRow (inKicks), expectedRow ("Percussion" + sep + "Drums 100%" + sep + "Kicks", "k.wav", sourceId, kicks));

    // Root first, although the moved folder's id is below its new parent's.
    const auto parents = service.folders().getFolderParents (disk ("Lib/Percussion/Drums 100%/Kicks"));
    ASSERT_EQ (parents.size(), 4u);
    // Percussion was stored after the other two. Sorting by id would put it last, so the order has
    // to come from following the parents.
    EXPECT_EQ (parents[1].id, percussion);
    EXPECT_EQ (parents[2].id, drums);
    EXPECT_EQ (parents[3].id, kicks);
}

TEST_F (FileMoveStorage, AFailedFolderMoveLeavesEveryRowAsItWas)
{
    const auto sourceId = addLibrary (disk ("Lib"));
    service.folders().getOrAddFolder (disk ("Lib/Drums/Kicks"), sourceId);
    // Leaves rows at the very paths that the second attempt below would need.
    service.folders().getOrAddFolder (disk ("Lib/Target/Drums/Kicks"), sourceId);
    const auto inKicks = addFile (sourceId, disk ("Lib/Drums/Kicks").getChildFile ("k.wav"));
    // Kept to compare with after both failed moves, since a partial move would show in the path or
    // the folder id.
    const auto before = fileRow (inKicks);

    // The new parent has no row.
    EXPECT_THROW (service.folders().moveFolder (disk ("Lib/Nowhere/Drums"), disk ("Lib/Drums")), std::runtime_error);

    // A row already stands at one of the new paths: the tree moves entirely or not at all.
    EXPECT_ANY_THROW (service.folders().moveFolder (disk ("Lib/Target/Drums"), disk ("Lib/Drums")));

    EXPECT_EQ (fileRow (inKicks), before);
    EXPECT_NE (folderId (disk ("Lib/Drums")), -1);
    EXPECT_NE (folderId (disk ("Lib/Drums/Kicks")), -1);
    // The root, two folders under "Drums" and three under "Target"; neither attempt may add or
    // lose one.
    EXPECT_EQ (scalar ("SELECT count(*) FROM folders"), 6);
}

TEST_F (FileMoveStorage, MovingAFileToAnotherLibraryKeepsItsIdAndMovesTheCount)
{
    const auto first = addLibrary (disk ("One"));
    const auto second = addLibrary (disk ("Two"));
    const auto from = service.folders().addFolder (disk ("One/It's"), first, library->getSource (first)->getRootFolderId(), 1);
    const auto to = service.folders().addFolder (disk ("Two/100%"), second, library->getSource (second)->getRootFolderId(), 0);
    // The row lies in the folder that was given the count of 1, so the move has a file to take
    // from one count and add to the other.
    const auto fileId = addFile (first, disk ("One/It's").getChildFile ("k_1.wav"));

    service.folders().moveFile (disk ("Two/100%").getChildFile ("k_1.wav"), disk ("One/It's").getChildFile ("k_1.wav"));

    // The path is now relative to the second library, and the source and folder change with it.
    // Only the file's id stays.
    EXPECT_EQ (fileRow (fileId), expectedRow ("100%", "k_1.wav", second, to));
    EXPECT_EQ (scalar ("SELECT child_count FROM folders WHERE id = " + std::to_string (from)), 0);
    EXPECT_EQ (scalar ("SELECT child_count FROM folders WHERE id = " + std::to_string (to)), 1);

    // Outside every library, or into a library nested in another: nothing changes.
    const auto nested = addLibrary (disk ("Two/100%/Nested"));
    // Only the existence of the nested library matters. From here on, a path below it lies inside
    // two libraries at once.
    juce::ignoreUnused (nested);
    service.folders().moveFile (disk ("Elsewhere").getChildFile ("k_1.wav"), disk ("Two/100%").getChildFile ("k_1.wav"));
    service.folders().moveFile (disk ("Two/100%/Nested").getChildFile ("k_1.wav"), disk ("Two/100%").getChildFile ("k_1.wav"));
    EXPECT_EQ (fileRow (fileId), expectedRow ("100%", "k_1.wav", second, to));
}

TEST_F (FileMoveStorage, RenamingAFileChangesOnlyThatNameInItsFolder)
{
    const auto sourceId = addLibrary (disk ("Lib"));
    const auto folder = service.folders().getOrAddFolder (disk ("Lib/Kicks"), sourceId);
    const auto other = service.folders().getOrAddFolder (disk ("Lib/Snares"), sourceId);
    const auto renamed = addFile (sourceId, disk ("Lib/Kicks").getChildFile ("kick.wav"));
    const auto sameNameElsewhere = addFile (sourceId, disk ("Lib/Snares").getChildFile ("kick.wav"));
    // Its name starts with the same letters as the one to be renamed and lies in the same folder,
    // so the old name has to match as a whole.
    const auto lookAlike = addFile (sourceId, disk ("Lib/Kicks").getChildFile ("kicks.wav"));

    // The new name differs in case and holds quotes and characters outside ASCII, all of which
    // must be stored as given.
    const auto newName = juce::String::fromUTF8 ("KICK 'ünï'.wav");
    // The new name comes first, then the old one. The folder is part of the match, which is what
    // protects the "kick.wav" in "Snares".
    service.folders().renameFile (disk ("Lib/Kicks").getChildFile (newName), disk ("Lib/Kicks").getChildFile ("kick.wav"));

    EXPECT_EQ (fileRow (renamed), expectedRow ("Kicks", newName, sourceId, folder));
    EXPECT_EQ (fileRow (sameNameElsewhere), expectedRow ("Snares", "kick.wav", sourceId, other));
    EXPECT_EQ (fileRow (lookAlike), expectedRow ("Kicks", "kicks.wav", sourceId, folder));

    // An old name with no row changes nothing and succeeds.
    EXPECT_NO_THROW (service.folders().renameFile (disk ("Lib/Kicks").getChildFile ("b.wav"), disk ("Lib/Kicks").getChildFile ("a.wav")));
}

} // namespace vexa
