/*
 * Exercises the tag model from loading its dictionary to editing, counting and announcing changes.
 * Loading builds a tree of tags below a permanent root and fills lookups by id, by name hash and
 * by keyword, which the tests then compare with one another. User tags, file tags and counts are
 * layered on top, and several tests remove or reset tags to see which of these layers survive.
 * Structure notices go to listeners on the root and need the message loop to run, while one test
 * reads the tree from one thread as another changes it.
 */
#include "state/TagsModel.h"
#include "state/StringHash.h"
#include "support/TagTestHelpers.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vexa
{

namespace
{
    struct CountingListener : public TreeStructureListener
    {
        void treeStructureChanged() override { ++calls; }
        int calls = 0;
    };
}

TEST (TagsModel, BuiltInDictionaryNumbersTagsInDocumentOrder)
{
    TagsModel model;
    EXPECT_FALSE (model.isLoaded());

    const auto tags = model.loadTagTree();
    EXPECT_TRUE (model.isLoaded());
    // An assertion, since the indexing below would be out of bounds on a short list.
    ASSERT_GT (tags.size(), 300u);

    EXPECT_EQ (tags[0]->getName(), "Untagged");
    EXPECT_EQ (tags[0]->getId(), 0);
    EXPECT_EQ (tags[1]->getName(), "Drums");
    EXPECT_EQ (tags[1]->getId(), 2);
    EXPECT_EQ (tags[2]->getName(), "Drum Machine");
    EXPECT_EQ (model.getTagById (1), nullptr);

    // Id 1 is left unused, so after Untagged at 0 the ids run one ahead of the index: tags[1] is
    // 2, tags[2] is 3.
    for (size_t i = 1; i < tags.size(); ++i)
        EXPECT_EQ (tags[i]->getId(), (int) i + 1);

    const std::vector<juce::String> topLevel { "Drums", "Instruments", "FX", "Vocals", "Styles", "Genres", "Foley", "Label", "Store" };
    std::vector<juce::String> rootChildren;

    for (auto& child : model.getRoot()->getChildren())
        rootChildren.push_back (child->getName());

    // Untagged is checked on its own because it stands before the categories in the topLevel list.
    EXPECT_EQ (rootChildren.front(), "Untagged");
    EXPECT_EQ (std::vector<juce::String> (rootChildren.begin() + 1, rootChildren.end()), topLevel);
}

TEST (TagsModel, BuiltInDictionaryHoldsTheTellingRows)
{
    TagsModel model;
    model.loadTagTree();

    // Looks up by the hash of the displayed name, so it also finds tags without keywords, such as
    // Wooden.
    auto byName = [&] (const juce::String& name) { return model.getTagByHash (stringHash (name)); };

    const auto kick = byName ("Kick");
    ASSERT_NE (kick, nullptr);
    EXPECT_EQ (kick->getNames(), (juce::StringArray { "kick", "kik", "bassdrum" }));
    EXPECT_EQ (kick->getParent()->getName(), "Drums");

    EXPECT_EQ (byName ("HiHat")->getNames(), (juce::StringArray { "hihat", "hh", "hat", "pedal" }));
    EXPECT_EQ (byName ("HiHat")->getParent()->getName(), "Cymbals");
    EXPECT_EQ (byName ("Cymbals")->getExcludes(), (juce::StringArray { "cymatic" }));
    EXPECT_EQ (byName ("FM")->getExcludes(), (juce::StringArray { "f ?maj", "f ?min" }));
    EXPECT_EQ (byName ("Construction & Factory")->getExcludes(), (juce::StringArray { "construction ?kit" }));
    EXPECT_EQ (byName ("Drum & Bass")->getNames(),
               (juce::StringArray { "drum & bass", "dnb", "d'n'b", "jungle", "drum n bass", "d&b" }));
    EXPECT_EQ (byName ("Lo-Fi")->getNames(), (juce::StringArray { "lo-fi", "lofi", "lo fi" }));
    EXPECT_TRUE (byName ("Drum Machine")->getNames().contains ("808"));
    EXPECT_TRUE (byName ("Wooden")->getNames().isEmpty());

    EXPECT_EQ (byName ("Techno")->getType(), TagNode::genreTag);
    EXPECT_EQ (byName ("Genres")->getType(), TagNode::genreTag);
    EXPECT_EQ (byName ("Label")->getType(), TagNode::labelTag);
    EXPECT_EQ (byName ("Store")->getType(), TagNode::storeTag);
    EXPECT_EQ (byName ("Vexa")->getType(), TagNode::storeTag);
    EXPECT_EQ (byName ("Store")->getChildren().size(), 1u);
    EXPECT_EQ (byName ("Kick")->getType(), TagNode::standardTag);
    EXPECT_EQ (byName ("Bird")->getParent()->getName(), "Animals");
}

TEST (TagsModel, UserDictionaryDecidesTypesByTheRootsItLiesUnder)
{
    // Nests special names inside one another and repeats Kick, so that type, parent and keyword
    // each have more than one candidate.
    test::ScopedUserDictionary dictionary (R"({
        "Genres": { "Store": { "Shop": { "names": ["Shop"] } }, "Acid": { "names": [303, "Acid"] } },
        "Kick": { "names": ["kick"], "Label": { "Imprint": {} } },
        "Drums": { "Kick": { "names": ["Kik"], "Sub": {} } }
    })");

    TagsModel model;
    const auto tags = model.loadTagTree();

    auto named = [&] (const juce::String& name)
    {
        std::vector<TagNode::Ptr> found;

        for (auto& tag : tags)
            if (tag->getName() == name)
                found.push_back (tag);

        return found;
    };

    // Store lies inside Genres, and the nearer of the two roots decides the type, for Store itself
    // and for Shop below it.
    EXPECT_EQ (named ("Store").front()->getType(), TagNode::storeTag);
    EXPECT_EQ (named ("Shop").front()->getType(), TagNode::storeTag);
    EXPECT_EQ (named ("Acid").front()->getType(), TagNode::genreTag);
    // Keywords are stored in lower case, and the JSON number 303 is taken as text.
    EXPECT_EQ (named ("Acid").front()->getNames(), (juce::StringArray { "303", "acid" }));
    EXPECT_EQ (named ("Imprint").front()->getType(), TagNode::labelTag);

    // Two categories of one name both become tags; keywords and sub-categories lead to the first.
    const auto kicks = named ("Kick");
    ASSERT_EQ (kicks.size(), 2u);
    EXPECT_NE (kicks[0]->getId(), kicks[1]->getId());
    EXPECT_EQ (model.getTagForKeyword ("kick"), kicks[0]);
    EXPECT_EQ (model.getTagForKeyword ("kik"), kicks[0]);
    // Sub is written under the Kick inside Drums, but a parent is found by name, so it lands under
    // the first Kick.
    EXPECT_EQ (named ("Sub").front()->getParent(), kicks[0]);
}

TEST (TagsModel, AnUnreadableDictionaryIsSetAsideForTheBuiltInOne)
{
    TagsModel reference;
    const auto builtIn = test::namesOf (reference.loadTagTree());
    const auto dataFolder = getDataFolder();

    // Random bytes, half a file, empty, a list, a string, an object without tags.
    for (auto* text : { "\x01\x02\x13garbage\x7f", "{ \"Drums\": ", "", "[ \"Drums\" ]", "\"Drums\"", "42", "{}" })
    {
        test::ScopedUserDictionary dictionary (text);
        // Created anew in each round, so that a message logged for an earlier text cannot satisfy
        // the checks for this one.
        test::LogCapture watcher;

        TagsModel model;
        const auto tags = model.loadTagTree();

        EXPECT_EQ (test::namesOf (tags), builtIn) << text;
        EXPECT_TRUE (watcher.contains ("TagsModel:: Couldn't read tag dictionary")) << text;
        EXPECT_TRUE (watcher.contains ("using the built-in dictionary")) << text;

        const auto aside = dataFolder.getChildFile (TagsModel::setAsideFileName);
        EXPECT_TRUE (aside.existsAsFile()) << text;
        EXPECT_EQ (aside.loadFileAsString(), juce::String (text));
        // The file has been moved, not copied: its content is found under the set-aside name and
        // the dictionary name is free.
        EXPECT_FALSE (dataFolder.getChildFile (TagsModel::dictionaryFileName).exists()) << text;
        // Otherwise the next round could find this round's file and pass the existence check
        // without setting anything aside.
        aside.deleteFile();
    }
}

TEST (TagsModel, UserTagsTakeTheNextIdAboveTheFactoryRange)
{
    TagsModel model;
    model.loadTagTree();

    const auto first = model.createUserTag ("Mine", TagNode::standardTag);
    EXPECT_EQ (first->getId(), 10001);
    EXPECT_TRUE (first->isUserTag());
    EXPECT_EQ (first->getParent(), model.getRoot());
    EXPECT_EQ (first->getNames(), juce::StringArray { "mine" });
    EXPECT_EQ (model.getTagForKeyword ("mine"), first);

    const auto second = model.createUserTag ("Yours", TagNode::genreTag);
    EXPECT_EQ (second->getId(), 10002);
    model.removeTag (second);
    // The next id is one above the highest in use, so removing 10002 frees it again; a stored tag
    // at 10005 later pushes the next one to 10006.
    EXPECT_EQ (model.createUserTag ("Again", TagNode::standardTag)->getId(), 10002);

    EXPECT_EQ (model.createTag (10005, "Stored", -1, 3, TagNode::standardTag, stringHash ("Stored"))->getCount(), 3);
    EXPECT_EQ (model.createUserTag ("Next", TagNode::standardTag)->getId(), 10006);
}

TEST (TagsModel, RemovingATagMovesItsChildrenUpAndKeepsOtherTagsKeywords)
{
    TagsModel model;
    model.loadTagTree();

    const auto kick = model.getTagForKeyword ("kick");
    const auto parent = model.createUserTag ("Kik", TagNode::standardTag);   // "kik" already leads to Kick
    // Its id is given by the caller, as for a tag read back from storage, and its parent is named
    // by id.
    const auto child = model.createTag (10002, "Child", parent->getId(), 0, TagNode::standardTag, stringHash ("Child"));
    model.appendFileTag (7, parent->getId());
    model.appendFileTag (7, 2);

    model.removeTag (parent);

    EXPECT_EQ (child->getParent(), model.getRoot());
    EXPECT_EQ (model.getRoot()->getChildren().back(), child);
    EXPECT_EQ (model.getTagById (parent->getId()), nullptr);
    // The removed tag was also called Kik, but the keyword belonged to Kick, so removal must leave
    // that entry alone.
    EXPECT_EQ (model.getTagForKeyword ("kik"), kick);
    // File 7 had both tags; removing one strips it from the file and leaves tag 2.
    EXPECT_EQ (model.getFileTags (7), std::vector<int> { 2 });
}

TEST (TagsModel, CountsFollowFileTagsAndUnknownIdsAreLogged)
{
    TagsModel model;
    model.loadTagTree();
    test::LogCapture watcher;

    model.addFileTag (1, 2);
    model.addFileTag (1, 2);
    EXPECT_EQ (model.getFileTags (1), std::vector<int> { 2 });
    // The second addFileTag adds no duplicate to the file's list but still raises the count, so
    // the two can differ.
    EXPECT_EQ (model.getTagById (2)->getCount(), 2);
    EXPECT_TRUE (model.getTagById (2)->hasSamples());

    // Takes tag 2 from 2 to 0, and goes on past the unknown id 99999, which is only logged.
    model.applyTagCountChanges ({ { 2, -2 }, { 0, 0 }, { 99999, 1 } });
    EXPECT_FALSE (model.getTagById (2)->hasSamples());
    EXPECT_FALSE (model.addTagCount (4242, 1));
    EXPECT_TRUE (watcher.text().contains ("TagsModel:: Cant add tag count. Tag doesn't exist with id 99999"));
    EXPECT_TRUE (watcher.text().contains ("Tag doesn't exist with id 4242"));

    const auto kick = model.getTagForKeyword ("kick");
    model.addTagCount (kick->getId(), 3);
    // Without the argument only the tag's own count matters; with true, Kick's 3 is added to that
    // of Drums, which is 0.
    EXPECT_FALSE (kick->getParent()->hasSamples());
    EXPECT_TRUE (kick->getParent()->hasSamples (true));
    EXPECT_EQ (kick->getParent()->getCount (true), 3);
}

// A library job adds, counts and removes tags under the model's lock while the
// tag browser reads counts and children without it.
TEST (TagsModel, CountsAndChildrenAreReadSafelyWhileAJobWritesThem)
{
    TagsModel model;
    model.loadTagTree();
    const auto drums = model.getTagForKeyword ("kick")->getParent();
    ASSERT_EQ (drums->getCount (true), 0);

    constexpr int numTags = 2000;
    constexpr int firstId = 20000;
    std::atomic<bool> done { false };
    // A plain int is enough, because only the job writes it and the main thread reads it after the
    // join.
    int removed = 0;

    std::thread job ([&]
    {
        for (int id = firstId; id < firstId + numTags; ++id)
        {
            // Passes the id as the name hash as well, which keeps the hashes of the 2000 tags
            // distinct.
            const auto tag = model.createTag (id, "Job " + juce::String (id), drums->getId(), 0, TagNode::standardTag, id);
            model.addTagCount (id, 1);

            if (id % 10 == 0)
            {
                model.removeTag (tag);
                ++removed;
            }
        }

        done = true;
    });

    int reads = 0;

    // The second condition forces at least one round of reads even if the job finishes before this
    // loop starts.
    while (! done.load() || reads == 0)
    {
        EXPECT_GE (drums->getCount (true), 0);
        // Compares two bools as an implication: a tag with samples of its own must also have them
        // when its children are included.
        EXPECT_GE (drums->hasSamples (true), drums->hasSamples());

        // The job may remove a child while this loop runs, and even then the child has to name
        // drums as its parent.
        for (const auto& child : drums->getChildren())
            EXPECT_EQ (child->getParent(), drums);

        ++reads;
    }

    job.join();
    // Every tenth id from 20000 to 21999 was removed, 200 in all, and took its count along, so
    // 1800 remain.
    EXPECT_EQ (drums->getCount (true), numTags - removed);
}

TEST (TagsModel, KeyAndTextTagsAreNeverStored)
{
    TagsModel model;
    EXPECT_EQ (model.getKeyTag (0)->getName(), "No Key");
    EXPECT_EQ (model.getKeyTag (2)->getName(), "C maj");
    EXPECT_EQ (model.getKeyTag (4)->getName(), "C#");
    // The keys checked fit three entries per note after No Key: C from 1, C# from 4, and B min as
    // the last of 12 times 3.
    EXPECT_EQ (model.getKeyTag (36)->getName(), "B min");
    EXPECT_EQ (model.getKeyTag (36)->getId(), -1);
    EXPECT_EQ (model.getKeyTag (37), nullptr);
    EXPECT_EQ (model.getKeyTag (-1), nullptr);

    const auto word = model.getOrCreateTextTag ("kick?");
    EXPECT_EQ (word->getName(), "kick");
    EXPECT_EQ (word->getType(), TagNode::textTag);
    // The question mark was dropped before the word was stored, so both spellings lead to the same
    // tag object.
    EXPECT_EQ (model.getOrCreateTextTag ("kick"), word);
    EXPECT_FALSE (model.isLoaded());
}

TEST (TagsModel, ResetTreeLeavesOnlyTheRoots)
{
    TagsModel model;
    model.loadTagTree();
    model.appendFileTag (3, 2);
    model.resetTree();

    EXPECT_FALSE (model.isLoaded());
    EXPECT_TRUE (model.getAllTags().empty());
    EXPECT_TRUE (model.getRoot()->getChildren().empty());
    EXPECT_EQ (model.getTagById (-1), model.getRoot());
    EXPECT_EQ (model.getTagForKeyword ("kick"), nullptr);
    EXPECT_NE (model.getKeyTag (5), nullptr);
    // File tags are kept apart from the tree and refer to tags by id, so they still hold after a
    // reset as long as reloading gives the same ids.
    EXPECT_EQ (model.getFileTags (3), std::vector<int> { 2 });

    // An unchanged dictionary gives every factory tag its former id again.
    const auto tags = model.loadTagTree();
    EXPECT_EQ (tags[1]->getId(), 2);
    EXPECT_EQ (model.getTagForKeyword ("kick")->getName(), "Kick");
}

TEST (TagsModel, TreeStructureNoticesArriveOnceOnTheMessageThread)
{
    TagsModel model;
    CountingListener first, second;
    model.getRoot()->addListener (&first);
    model.getRoot()->addListener (&second);
    // Adding a listener twice must not make it hear twice, and the null that follows must be
    // ignored.
    model.getRoot()->addListener (&second);
    model.getRoot()->addListener (nullptr);

    model.sendTreeStructureChanged();
    model.sendTreeStructureChanged();
    // Nothing is delivered inside the call; both requests wait for the message loop and are merged
    // into one notice.
    EXPECT_EQ (first.calls, 0);

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return first.calls > 0 && second.calls > 0; }));
    // Gives a second notice the chance to arrive, since the wait above ends as soon as each
    // listener has been called once.
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);

    model.getRoot()->removeListener (&first);
    model.getRoot()->removeListener (&second);
    model.sendTreeStructureChanged();
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (first.calls, 1);
}

} // namespace vexa
