/*
 * Checks the key scan and the factory tag restore against a started instance on the generated
 * library. The fixture builds its own maintenance object, whose retag callback only counts its
 * calls, so these tests show whether a retag was asked for and not what it does. Questions and
 * dialogs arrive at the recording window, the tests answer them there, and the outcome is read
 * back from the database, the shared tag tree and the model. The window has to be open before a
 * question can be answered, and the maintenance object goes before the window does.
 */
#include "controller/TagInstance.h"
#include "indexing/TagMatcher.h"
#include "state/SearchFilterState.h"

namespace vexa
{
namespace
{
    using test::flushMessages;
    using test::queryText;
    using test::runMessageLoopUntil;

    struct TagMaintenanceActionsTest : test::TagInstance
    {
        // Counts calls of the retag callback below, which tags nothing and reports success.
        int retagRuns = 0;
        juce::SharedResourcePointer<MainLog> log;
        std::unique_ptr<TagMaintenanceActions> maintenance;

        void SetUp() override
        {
            TagInstance::SetUp();
            // A failed ASSERT in the base SetUp returns from that function only, so the window is
            // checked again before anything is built on it.
            ASSERT_NE (window, nullptr);
            maintenance = std::make_unique<TagMaintenanceActions> (
                actions(), model(), list(), *dataService, *tags, *library, *log,
                [this]
                {
                    // The tree must be whole again before anything is retagged.
                    EXPECT_NE (tags->getTagForKeyword ("kick"), nullptr);
                    ++retagRuns;
                    return true;
                });
        }

        void TearDown() override
        {
            // Built from the running instance's actions, model and list, so it has to go before
            // the base class takes the window and the instance down.
            maintenance.reset();
            TagInstance::TearDown();
        }

        // Reads the stored row, not a loaded item. Empty text reads as 0, because queryInt puts a
        // 0 in front of what the query returns.
        int keyOf (int fileId) { return queryInt ("SELECT key FROM sample_meta WHERE id = " + std::to_string (fileId)); }

        // Changes the name in the row alone; no file is touched. The name goes into the SQL as it
        // stands, so it must not hold a single quote.
        void rename (int fileId, const std::string& name)
        {
            auto direct = test::openDirectly (db());
            direct.exec ("UPDATE files SET name = '" + name + "' WHERE id = " + std::to_string (fileId));
        }
    };
}

TEST_F (TagMaintenanceActionsTest, TheKeyScanAsksOnceAndHonoursTheReplaceToggle)
{
    // Files named with a key, one without a stored key, one with a key the name disagrees with.
    const auto& a = firstFile ([] (auto& f) { return f.hasMeta && f.key == 0; });
    // 21 is the key that "F# min" gives further down. A file that already had it couldn't show
    // whether its key was kept or replaced.
    const auto& b = firstFile ([] (auto& f) { return f.hasMeta && f.key != 0 && f.key != 21; });
    // Only b has to be ruled out by id: a has key 0, so the key condition already keeps it away.
    const auto& c = firstFile ([&] (auto& f) { return f.hasMeta && f.key != 0 && f.id != b.id; });
    ASSERT_TRUE (a.id != b.id && a.id != c.id);
    rename (a.id, "Bass A min.wav");
    rename (b.id, "Lead F# min.wav");
    rename (c.id, "Noise.wav");

    // "0" in this entry means that no question is due, "1" that it is still to be asked.
    dataService->setAppMeta ("ask_key_scan", "0");
    maintenance->askKeyScan (false);
    EXPECT_TRUE (window->services.toggleQuestions.empty());

    dataService->setAppMeta ("ask_key_scan", "1");
    maintenance->askKeyScan (false);
    maintenance->askKeyScan (false);   // the window opened again before the answer
    ASSERT_EQ (window->services.toggleQuestions.size(), 1u);
    EXPECT_EQ (window->services.toggleQuestions[0].title, "Scan library for keys?");
    EXPECT_FALSE (window->services.toggleQuestions[0].withToggle);

    // Cancel leaves the question for the next time.
    window->services.answer (false, false);
    EXPECT_EQ (dataService->getAppMeta ("ask_key_scan"), "1");

    maintenance->askKeyScan (false);
    ASSERT_EQ (window->services.toggleQuestions.size(), 2u);
    window->services.answer (true, false);
    // The keys are read as soon as the entry turns to "0", so the scan must have stored them by
    // then.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dataService->getAppMeta ("ask_key_scan") == "0"; }));
    EXPECT_EQ (keyOf (a.id), 30);          // A min
    EXPECT_EQ (keyOf (b.id), b.key);       // had a key: not scanned
    // The new name holds no key, and without the replace toggle the stored one stays.
    EXPECT_EQ (keyOf (c.id), c.key);
    EXPECT_FALSE (library->isLibraryOperationHeld());

    // The finished scan left the entry at "0", so an unrequested call stays silent. The requested
    // one that follows asks all the same.
    maintenance->askKeyScan (false);
    EXPECT_EQ (window->services.toggleQuestions.size(), 2u);

    // Asked on request, with the replace toggle.
    maintenance->askKeyScan (true);
    ASSERT_EQ (window->services.toggleQuestions.size(), 3u);
    EXPECT_TRUE (window->services.toggleQuestions[2].withToggle);
    EXPECT_EQ (window->services.toggleQuestions[2].toggleText, "Replace existing key data");
    window->services.answer (true, true);
    // "Noise.wav" names no key, so replacing clears the stored one to 0 instead of leaving it
    // alone.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return keyOf (c.id) == 0; }));
    EXPECT_EQ (keyOf (b.id), 21);          // F# min
    EXPECT_EQ (keyOf (a.id), 30);

    // Without a library there is nothing to scan: not asked, and not again.
    dataService->setAppMeta ("ask_key_scan", "1");
    for (const auto& source : library->getSources())
        library->removeSource (source->getId());

    maintenance->askKeyScan (false);
    EXPECT_EQ (window->services.toggleQuestions.size(), 3u);
    EXPECT_EQ (dataService->getAppMeta ("ask_key_scan"), "0");
}

TEST_F (TagMaintenanceActionsTest, AWindowThatOpensIsAskedAboutKeys)
{
    // Set before the new window opens, since opening it is what brings the question up.
    dataService->setAppMeta ("ask_key_scan", "1");
    delete window;
    // The member must point at the new window, because TearDown deletes whatever it holds. Its
    // recorded questions start out empty.
    window = test::openEditor (*processor);
    ASSERT_NE (window, nullptr);

    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! window->services.toggleQuestions.empty(); }));
    EXPECT_EQ (window->services.toggleQuestions[0].title, "Scan library for keys?");
    window->services.answer (false, false);
    EXPECT_EQ (dataService->getAppMeta ("ask_key_scan"), "1");
}

// Holds the library operation flag, starts a scan and lets a timer release the flag, to show that
// the scan waits for it and doesn't give up or run regardless.
TEST_F (TagMaintenanceActionsTest, TheKeyScanWaitsWhileAnotherLibraryOperationHoldsTheFlag)
{
    const auto& a = firstFile ([] (auto& f) { return f.hasMeta && f.key == 0; });
    rename (a.id, "Pad C maj.wav");

    ASSERT_TRUE (library->tryAcquireLibraryOperation());
    // Tells a timer that never ran (-1) from a key that was read and still empty (0).
    int keyWhileHeld = -1;
    // Runs on the message thread while the scan waits, so the message loop has to keep turning
    // during the action. It captures locals by reference and must fire before the test returns.
    juce::Timer::callAfterDelay (400, [&]
    {
        keyWhileHeld = keyOf (a.id);
        library->releaseLibraryOperation();
    });

    actions().runLongRunningAction ("Scanning for keys.", true, true, [this] (LongRunningAction& job)
    {
        maintenance->scanLibraryForKeys (false, false, job);
    });

    // Read just before the release: a scan that ignored the flag could have stored 2 by then.
    EXPECT_EQ (keyWhileHeld, 0);
    EXPECT_EQ (keyOf (a.id), 2);   // C maj
    EXPECT_FALSE (library->isLibraryOperationHeld());
}

// Deletes a factory tag, restores through the dialog and checks that the rebuilt tree, the keyword
// tables and the search agree with each other.
TEST_F (TagMaintenanceActionsTest, RestoringFactoryTagsKeepsUserTagsAndReregistersTheKeywords)
{
    auto& tagActions = actions().getTagActions();
    const auto user = tagActions.createUserTag ("Crunchy", TagNode::standardTag, false, false, false);
    ASSERT_NE (user, nullptr);

    const auto kick = tags->getTagForKeyword ("kick");
    // Kept as a number, because the restore rebuilds the tree and the tag comes back as another
    // node with the same id.
    const auto kickId = kick->getId();
    tagActions.deleteTag (kick);
    ASSERT_EQ (tags->getTagForKeyword ("kick"), nullptr);

    const auto snare = tags->getTagForKeyword ("snare");
    // Puts a node of the old tree into the search, to see below that the restore exchanges it.
    model().toggleSearchTag (snare, true);

    maintenance->showRestoreTagsPopup();
    EXPECT_EQ (window->services.managementTitle, "Tag management");
    ASSERT_NE (window->services.managementAnswer, nullptr);
    // Asks for the factory tags and the retag after them; the user tags are left as they are.
    window->services.managementAnswer ({ true, false, true, false });

    EXPECT_EQ (retagRuns, 1);
    const auto restored = tags->getTagById (kickId);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getName(), "Kick");
    EXPECT_EQ (tags->getTagById (user->getId())->getName(), "Crunchy");

    // The keyword tables answer for the rebuilt tree: a tagging run finds the tags again.
    EXPECT_EQ (tags->getTagForKeyword ("kick"), restored);
    EXPECT_EQ (tags->getTagForKeyword ("crunchy")->getId(), user->getId());
    TagMatcher matcher (*tags, *log);
    // "Kik" is found through the keyword tables, not by the tag's name, "Kick".
    const auto matched = matcher.getTagsForPath ("/lib/Crunchy Kik 01.wav", "/lib", false);
    std::vector<int> ids;
    for (auto& t : matched)
        ids.push_back (t->getId());
    EXPECT_NE (std::find (ids.begin(), ids.end(), kickId), ids.end());
    EXPECT_NE (std::find (ids.begin(), ids.end(), user->getId()), ids.end());

    // Exclusion patterns are keyword tables too: "F maj" is a key, not FM.
    const auto fm = tags->getTagForKeyword ("fm");
    ASSERT_NE (fm, nullptr);
    const auto key = matcher.getTagsForPath ("/lib/Pad F maj.wav", "/lib", false);
    EXPECT_EQ (std::find (key.begin(), key.end(), fm), key.end());
    // The counterpart: the exclusion must not keep FM away from a name that does mean it.
    const auto synth = matcher.getTagsForPath ("/lib/FM Bell.wav", "/lib", false);
    EXPECT_NE (std::find (synth.begin(), synth.end(), fm), synth.end());

    // The search's tags are the rebuilt tree's, and the list was searched again.
    ASSERT_EQ (model().getSearchTags().size(), 1u);
    // Compares pointers, so a leftover node of the old tree fails even though its id is the same.
    EXPECT_EQ (model().getSearchTags().front(), tags->getTagById (snare->getId()));
    EXPECT_EQ (list().getTotalSize(), (int) expected().size());
    EXPECT_EQ (filesWithoutATagOrUntagged(), 0);
}

TEST_F (TagMaintenanceActionsTest, DeletingUserTagsAloneStartsNoRetag)
{
    auto& tagActions = actions().getTagActions();
    const auto a = tagActions.createUserTag ("Airy", TagNode::standardTag, false, false, false);
    const auto b = tagActions.createUserTag ("Boomy", TagNode::genreTag, false, false, false);
    // The tag is both on a file and in the search, so deleting it has to clear both places.
    tagActions.addTagToItem (loadItem (generated.files[0].id), a);
    model().toggleSearchTag (a, true);

    // Asks for a retag too, but nothing is restored that a file name could match, so the callback
    // isn't called.
    maintenance->restoreFactoryTags (false, false, true, true);

    EXPECT_EQ (retagRuns, 0);
    EXPECT_TRUE (dataService->getUserTagIds().empty());
    EXPECT_EQ (tags->getTagById (a->getId()), nullptr);
    EXPECT_EQ (tags->getTagById (b->getId()), nullptr);
    EXPECT_TRUE (model().getSearchTags().empty());
    // Deleted tags are counted as well, so the rows must be gone and not just marked.
    EXPECT_EQ (queryInt ("SELECT COUNT(*) FROM tags WHERE id > 10000"), 0);
    // If the deleted tag was the last one that counted on its file, the Untagged row must have
    // taken its place.
    EXPECT_EQ (filesWithoutATagOrUntagged(), 0);
    EXPECT_EQ (list().getTotalSize(), (int) expected().size());

    // Restoring deleted user tags with the retag: the retag runs.
    maintenance->restoreFactoryTags (false, true, true, false);
    EXPECT_EQ (retagRuns, 1);
}

} // namespace vexa
