/*
 * Runs the tag actions of a live controller on a seeded library and checks the outcome in several
 * places: the tag nodes in memory, the rows in the database, and what the list, the search and the
 * selected sample show. The window's services record questions and prompts instead of waiting for
 * a user, and the test replies by calling the stored answer. Changes that travel between instances
 * or to the editor are delivered by flushing the message loop before they are checked. One
 * parameterised test takes the editor or the processor away while a tag job is running.
 */
#include "controller/SampleSelectionActions.h"
#include "controller/TagInstance.h"
#include "state/MultipleSelectionModel.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "support/LogCapture.h"

namespace vexa
{
namespace
{
    using test::flushMessages;
    using test::queryText;
    using test::runMessageLoopUntil;

    struct TagActionsTest : test::TagInstance
    {
        // A member, so that it outlives a processor that a test makes with its address. The
        // instance from SetUp() is not handed this one.
        test::RecordingOnlineServices online;

        void SetUp() override
        {
            TagInstance::SetUp();
            // The tests reply to prompts through window->services, so without a window they would
            // fail on a null pointer instead of a clear message.
            ASSERT_NE (window, nullptr);
        }

        TagActions& tagActions() { return actions().getTagActions(); }

        // Finds a tag by its alternative names too: while "BassDrum" belongs to Kick, both names
        // give the same node. The name is lowered first because the lookup takes a keyword in
        // lower case.
        TagNode::Ptr tagNamed (const juce::String& name) { return tags->getTagForKeyword (name.toLowerCase()); }

        // A deleted tag keeps its row with deleted = 1, so counting rows without this condition
        // would miss deletions.
        int storedTagCount() { return queryInt ("SELECT COUNT(*) FROM tags WHERE deleted = 0"); }

        std::vector<int> searchTagIds()
        {
            std::vector<int> ids;
            for (auto& t : model().getSearchTags())
                ids.push_back (t->getId());
            return ids;
        }

        // The file's tag rows in the order they were written.
        std::vector<int> storedTagOrder (int fileId)
        {
            std::vector<int> ids;
            // A tag taken off and put back gets a new row with a higher id, so it moves to the
            // end: tags 5, 7 become 7, 5 when 5 is removed and added again.
            for (const auto& row : test::queryRows (db(), "SELECT tag_id FROM file_tags WHERE file_id = " + std::to_string (fileId) + " ORDER BY id"))
                ids.push_back (std::stoi (row));
            return ids;
        }

        // The row of the list's window that shows the file, or -1.
        int rowOf (int fileId)
        {
            const auto [start, size] = list().getWindowRange();
            // The window may reach past the end of the list, hence the min: with start 400, size
            // 200 and 450 rows in total, rows 400 to 449 are looked at.
            for (int row = start; row < std::min (start + size, list().getTotalSize()); ++row)
                if (list().isRowLoaded (row))
                    if (auto item = list().getItem (row); item != nullptr && item->getListId() == fileId)
                        return row;
            return -1;
        }

        // The tags the row showing the file holds, in order.
        std::vector<int> shownTags (int fileId)
        {
            const auto row = rowOf (fileId);
            // Not an empty list: that would compare equal to a file without stored tags and hide
            // that the row wasn't found.
            if (row < 0)
                return { -1 };
            std::vector<int> ids;
            for (const auto& tag : list().getItem (row)->getTags())
                ids.push_back (tag->getId());
            return ids;
        }
    };
}

TEST_F (TagActionsTest, CreatesPromotesAndDeletesTagsWithTheQuestionAndItsToggle)
{
    juce::SharedResourcePointer<SettingsState> shared;
    // The setting is shared and the test changes it further down, so it is set here instead of
    // relying on what was there before.
    shared->tagDeleteAlways = TagActions::tagDeleteAsk;

    auto made = tagActions().createUserTag ("Wibbly", TagNode::standardTag, false, false, false);
    ASSERT_NE (made, nullptr);
    EXPECT_GT (made->getId(), TagNode::firstUserTagId);
    EXPECT_EQ (model().getLastCreatedTag(), made);
    EXPECT_EQ (queryText (db(), "SELECT name FROM tags WHERE id = " + std::to_string (made->getId())), "Wibbly");

    // An alternative name of "Kick" becomes a genre of its own; "Kick" keeps its other names.
    const auto kick = tags->getTagById (tagNamed ("Kick")->getId());
    auto promoted = tagActions().promoteAliasToTag ("Kik", TagNode::genreTag);
    ASSERT_NE (promoted, nullptr);
    EXPECT_EQ (promoted->getType(), TagNode::genreTag);
    EXPECT_EQ (tagNamed ("kik"), promoted);
    EXPECT_FALSE (kick->getNames().contains ("Kik"));
    EXPECT_EQ (tagNamed ("bassdrum"), kick);
    // The alternative name has to leave Kick in the database as well as in the node's list of
    // names.
    EXPECT_EQ (queryInt ("SELECT COUNT(*) FROM tag_names WHERE name = 'kik' AND tag_id = " + std::to_string (kick->getId())), 0);

    // The question, answered Cancel with the toggle off: the tag stays, later removals don't ask.
    tagActions().askRemoveTag (made);
    ASSERT_EQ (window->services.toggleQuestions.size(), 1u);
    EXPECT_EQ (window->services.toggleQuestions.back().title, "Remove tag?");
    EXPECT_TRUE (window->services.toggleQuestions.back().body.contains ("\"Wibbly\""));
    EXPECT_TRUE (window->services.toggleQuestions.back().withToggle);
    // The first argument is the button, the second the toggle. The toggle counts even on Cancel:
    // the tag survives, yet the setting turns to deleting without asking.
    window->services.answer (false, false);
    EXPECT_EQ (tags->getTagById (made->getId()), made);
    EXPECT_EQ (shared->tagDeleteAlways.get(), TagActions::tagDeleteWithoutAsking);

    tagActions().askRemoveTag (made);
    // Still one question: the second call went straight to the deletion because of the setting
    // stored by the cancelled one.
    EXPECT_EQ (window->services.toggleQuestions.size(), 1u);
    EXPECT_EQ (tags->getTagById (made->getId()), nullptr);
    // The deletion marks the row and leaves it in the table, so the id can still be looked up.
    EXPECT_EQ (queryText (db(), "SELECT deleted FROM tags WHERE id = " + std::to_string (made->getId())), "1");

    // OK with the toggle on deletes and keeps asking.
    shared->tagDeleteAlways = TagActions::tagDeleteAsk;
    tagActions().askRemoveTag (promoted);
    ASSERT_EQ (window->services.toggleQuestions.size(), 2u);
    window->services.answer (true, true);
    EXPECT_EQ (tags->getTagById (promoted->getId()), nullptr);
    EXPECT_EQ (shared->tagDeleteAlways.get(), TagActions::tagDeleteAsk);
}

TEST_F (TagActionsTest, TheCustomTagEventCarriesNameTypeAndWhetherItWasPromoted)
{
    // A controller of its own, so the recording services are the ones it reports to.
    auto recorded = test::makeProcessor (&online);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! recorded->getController()->isStartingUp(); }));
    auto& own = test::controllerOf (*recorded);

    own.getTagActions().createUserTag ("Glassy", TagNode::standardTag, false, false, false);
    own.getTagActions().promoteAliasToTag ("Snr", TagNode::labelTag);
    own.getTagActions().createUserTag ("  ", TagNode::genreTag, false, false, false);

    std::vector<juce::var> sent;
    // The events and their data are parallel lists, so index i in one belongs to index i in the
    // other. Other events may lie between the tag events, hence the filter by name.
    for (size_t i = 0; i < online.events.size(); ++i)
        if (online.events[i] == TagActions::addCustomTagEvent)
            sent.push_back (online.eventData[i]);

    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0]["tagName"].toString(), "Glassy");
    EXPECT_EQ (sent[0]["tagType"].toString(), "Standard");
    EXPECT_FALSE ((bool) sent[0]["promotedFromAlias"]);
    EXPECT_EQ (sent[1]["tagName"].toString(), "Snr");
    EXPECT_EQ (sent[1]["tagType"].toString(), "Label");
    EXPECT_TRUE ((bool) sent[1]["promotedFromAlias"]);
    EXPECT_EQ (sent[2]["tagType"].toString(), "Genre");   // sent also when nothing was made

    // A type without a name of its own sends no type.
    own.getTagActions().createUserTag ("Odd", TagNode::keyTag, false, false, false);
    EXPECT_FALSE (online.eventData.back().hasProperty ("tagType"));

    // The processor holds the address of the recording services, so it goes first while they still
    // exist; the flush then delivers what it left in the queue.
    recorded.reset();
    flushMessages();
}

TEST_F (TagActionsTest, NamesAreRefusedWhenBlankOrTakenAndStoredExactlyOtherwise)
{
    struct Case { juce::String name; bool made; };
    // Refused are blank names, a tag's own name in either case, and alternative names of Kick. The
    // accepted ones hold characters that mean something in SQL text or LIKE patterns (quotes, %
    // and _), a very long name and multi-byte characters, which must come back unchanged.
    const std::vector<Case> cases {
        { "", false }, { "   ", false }, { "Kick", false }, { "kick", false }, { "Kik", false }, { "BassDrum", false },
        { juce::String::repeatedString ("x", 500), true }, { "Say \"hi\" it's", true }, { "50% off", true },
        { "snake_case", true }, { juce::String (juce::CharPointer_UTF8 ("Fl\xc3\xbcte \xf0\x9f\x8e\xb5")), true },
    };

    for (const auto& c : cases)
    {
        // Read again for each case, since an accepted name raises the count for those after it:
        // "Kick" leaves n at n, "50% off" takes it to n + 1.
        const auto before = storedTagCount();
        const auto tag = tagActions().createUserTag (c.name, TagNode::standardTag, false, false, false);
        EXPECT_EQ (tag != nullptr, c.made) << c.name;
        EXPECT_EQ (storedTagCount(), before + (c.made ? 1 : 0)) << c.name;

        if (tag != nullptr)
        {
            EXPECT_EQ (juce::String::fromUTF8 (queryText (db(), "SELECT name FROM tags WHERE id = " + std::to_string (tag->getId())).c_str()),
                       c.name) << c.name;
        }
    }

    // The new-tag prompt says why a taken name is refused and makes nothing.
    tagActions().askForNewTagName();
    ASSERT_NE (window->services.newTagAnswer, nullptr);
    const auto before = storedTagCount();
    // Calling the stored function stands for confirming the prompt, and it can be called
    // repeatedly: here with a taken name, a blank one and a new one. The count is compared after
    // the first two together, as neither may add a row.
    window->services.newTagAnswer ("Snare", TagNode::standardTag, false);
    EXPECT_EQ (window->services.overlay.getTitle(), "Tag already exists");
    EXPECT_EQ (window->services.overlay.body, "\"Snare\" already exists in the database.");
    window->services.newTagAnswer ("", TagNode::standardTag, false);
    EXPECT_EQ (storedTagCount(), before);

    window->services.newTagAnswer ("Sparkly", TagNode::genreTag, false);
    EXPECT_EQ (storedTagCount(), before + 1);
    EXPECT_EQ (tagNamed ("sparkly")->getType(), TagNode::genreTag);
}

// Applying a new tag to the library runs a job that keeps the message loop
// going: the editor, or the whole plug-in, may go meanwhile.
enum class Close { detachOnly, deleteEditor, removePlugin };

struct TagActionsClosingTest : TagActionsTest, ::testing::WithParamInterface<Close> {};

std::string closeName (const ::testing::TestParamInfo<Close>& info)
{
    // Indexed by the enumerator's value, so the names must stay in the order of Close:
    // deleteEditor is 1 and gives "DeleteEditor". GoogleTest needs these suffixes to be unique and
    // free of spaces or punctuation.
    static const char* const names[] = { "DetachOnly", "DeleteEditor", "RemovePlugin" };
    return names[(int) info.param];
}

TEST_P (TagActionsClosingTest, ClosingWhileANewTagIsAppliedTouchesNothingThatWent)
{
    const auto close = GetParam();
    const auto before = storedTagCount();
    tagActions().askForNewTagName();
    auto answer = window->services.newTagAnswer;   // the prompt's own copy may go with the editor
    ASSERT_NE (answer, nullptr);

    // Valid only as long as the window is. The cases that delete the window must not read it
    // afterwards, and only detachOnly does so below.
    auto* services = &window->services;
    int touchesAtClose = -1;
    bool closed = false;

    // Delivered only by the message loop the job runs.
    juce::MessageManager::callAsync ([&]
    {
        if (close == Close::detachOnly)
        {
            actions().detachEditor (services->get());
            // Read after the detach, so calls made by the detaching itself don't count; a later
            // call by the job would raise the number above this one.
            touchesAtClose = services->touches();
        }
        else
        {
            // The editor goes before the processor, as JUCE requires of an AudioProcessorEditor.
            // The pointer is cleared by hand because the processor's removal and the fixture still
            // come after it.
            delete window;
            window = nullptr;

            if (close == Close::removePlugin)
                processor.reset();
        }

        closed = true;
    });

    // The last argument, true, asks for the tag to be applied to the library and so starts the
    // job; the prompt answers in the tests before this one pass false. The call returns once the
    // job has ended, which is why closed can be checked at once.
    answer ("Zorble", TagNode::standardTag, true);
    EXPECT_TRUE (closed) << "closed while the job ran";

    switch (close)
    {
        // The job ends with its box, as when its Cancel is pressed: nothing of
        // the tag is made, and nothing reached the services once taken back.
        case Close::detachOnly:
            EXPECT_EQ (services->touches(), touchesAtClose);
            EXPECT_NE (services->overlay.getTitle(), "Finished applying new tag");
            EXPECT_EQ (storedTagCount(), before);
            break;

        case Close::deleteEditor:
            EXPECT_EQ (actions().getEditor(), nullptr);
            EXPECT_EQ (storedTagCount(), before) << "the job ends with its editor";
            break;

        case Close::removePlugin:
            // The controller cancelled the job before it went: nothing of the tag was made.
            EXPECT_EQ (processor, nullptr);
            EXPECT_EQ (storedTagCount(), before);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (EditorOrPlugin, TagActionsClosingTest,
                          ::testing::Values (Close::detachOnly, Close::deleteEditor, Close::removePlugin), closeName);

TEST_F (TagActionsTest, OneSampleKeepsUntaggedExactlyWhileItHasNoRealTag)
{
    const auto& plain = firstFile ([] (auto& f) { return f.tags.empty() && f.status == 1; });
    auto item = loadItem (plain.id);
    ASSERT_NE (item, nullptr);
    actions().getSampleSelection().selectItem (item, false);
    // Untagged is a stored row with tag id 0, not the absence of rows, so a file without tags of
    // its own still has one entry.
    ASSERT_EQ (tagIdsOfFile (plain.id), std::vector<int> { 0 });

    const auto snare = tagNamed ("Snare");
    const auto store = tagNamed ("Vexa");
    ASSERT_TRUE (snare != nullptr && store != nullptr);
    ASSERT_EQ (store->getType(), TagNode::storeTag);

    auto selectedIds = [this]
    {
        std::vector<int> ids;
        for (auto& t : model().getSelectedSampleState()->getTags())
            ids.push_back (t->getId());
        return ids;
    };

    // A store tag is not a tag of the sample's own: Untagged stays.
    tagActions().addTagToSelectedItem (store);
    EXPECT_EQ (tagIdsOfFile (plain.id), (std::vector<int> { 0, store->getId() }));

    tagActions().addTagToSelectedItem (snare);
    // The file goes from {0} to {0, store}, then {snare, store}, and back to {0, store} once Snare
    // is taken off. Snare is listed before the store tag although it was added later, so this
    // helper's order is not the order of adding; storedTagOrder() gives that.
    EXPECT_EQ (tagIdsOfFile (plain.id), (std::vector<int> { snare->getId(), store->getId() }));
    // The selected sample's state leaves the store tag out, so it holds one id where the database
    // has two.
    EXPECT_EQ (selectedIds(), std::vector<int> { snare->getId() });

    tagActions().removeTagFromSelectedItem (snare);
    EXPECT_EQ (tagIdsOfFile (plain.id), (std::vector<int> { 0, store->getId() }));
    EXPECT_EQ (selectedIds(), std::vector<int> { 0 });

    // A key tag has no rows: refused rather than shown on the sample alone.
    tagActions().addTagToSelectedItem (tags->getKeyTag (4));
    EXPECT_EQ (tagIdsOfFile (plain.id), (std::vector<int> { 0, store->getId() }));

    // Compares the stored tag counts with a fresh count; an empty list means that the adding and
    // removing above kept them in step.
    EXPECT_EQ (countsDifferingFromARecount(), std::vector<std::string>());
    EXPECT_EQ (filesWithoutATagOrUntagged(), 0);
}

TEST_F (TagActionsTest, ATypedNameAddsItsTagPromotesOnlyAnAliasAndMakesANewOneOtherwise)
{
    const auto& plain = firstFile ([] (auto& f)
                                   { return f.tags.empty() && f.status == 1; });
    auto item = loadItem (plain.id);
    ASSERT_NE (item, nullptr);
    actions().getSampleSelection().selectItem (item, false);

    const auto snare = tagNamed ("Snare");
    const auto kick = tagNamed ("Kick");
    ASSERT_TRUE (snare != nullptr && kick != nullptr);
    const auto tagsBefore = storedTagCount();

    // A tag's own name, in another case and with blanks: that tag, no copy.
    tagActions().addTagByName ("  sNARE ", TagNode::genreTag, false);
    EXPECT_EQ (storedTagCount(), tagsBefore);
    EXPECT_EQ (tagNamed ("snare"), snare);
    // The type passed with the name is for a tag that has to be made; an existing tag keeps its
    // own, so the genre asked for is ignored here.
    EXPECT_EQ (snare->getType(), TagNode::standardTag);
    EXPECT_EQ (tagIdsOfFile (plain.id), std::vector<int> { snare->getId() });
    EXPECT_EQ (tagActions().promoteAliasToTag ("Snare", TagNode::labelTag), snare) << "never a second Snare";
    EXPECT_EQ (storedTagCount(), tagsBefore);

    // An alternative name becomes a tag of its own and goes on the sample.
    tagActions().addTagByName ("Kik", TagNode::labelTag, false);
    const auto promoted = tagNamed ("kik");
    ASSERT_NE (promoted, nullptr);
    EXPECT_NE (promoted, kick);
    EXPECT_EQ (promoted->getType(), TagNode::labelTag);
    EXPECT_EQ (storedTagCount(), tagsBefore + 1);

    // Blank names do nothing; odd characters are a name like any other.
    for (const auto* blank : { "", "   " })
        tagActions().addTagByName (blank, TagNode::standardTag, false);
    EXPECT_EQ (storedTagCount(), tagsBefore + 1);

    const juce::String odd[] = { "50% \"dry\"", "under_score", juce::String::fromUTF8 ("\xf0\x9f\xa5\x81 drum"),
                                 juce::String::repeatedString ("x", 500) };
    for (const auto& name : odd)
    {
        tagActions().addTagByName (name, TagNode::standardTag, false);
        const auto made = tagActions().findTagNamed (name);
        ASSERT_NE (made, nullptr) << name;
        EXPECT_EQ (made->getName(), name);
    }
    // One tag from the promoted "Kik" and four from the odd names; the blank ones add nothing.
    EXPECT_EQ (storedTagCount(), tagsBefore + 5);
    EXPECT_EQ (countsDifferingFromARecount(), std::vector<std::string>());
}

TEST_F (TagActionsTest, RemovingTheLastUseOfASearchTagTakesItOutOfTheSearch)
{
    auto lonely = tagActions().createUserTag ("Lonely", TagNode::standardTag, false, false, false);
    const auto& file = generated.files[10];
    auto item = loadItem (file.id);
    tagActions().addTagToItem (item, lonely);
    ASSERT_TRUE (model().toggleSearchTag (lonely, true));
    actions().getSearchService().getMatchingSamples (0, true, false);
    // Lonely was made in this test and put on one file, so the search finds exactly that file.
    ASSERT_EQ (list().getTotalSize(), 1);

    tagActions().removeTagFromItem (item, lonely);

    EXPECT_TRUE (searchTagIds().empty());
    // Had the tag stayed in the search, the list would be empty, since no file carries it now. The
    // check for more than one row also rules out that the old one-row result was left standing.
    EXPECT_EQ (list().getTotalSize(), (int) expected().size());
    EXPECT_GT (list().getTotalSize(), 1);
}

TEST_F (TagActionsTest, KeysAndWordsToggleInTheSearch)
{
    tagActions().selectKey (4);
    tagActions().selectKey (7);
    EXPECT_EQ (model().getSearchFilterState()->getTags (TagNode::keyTag).size(), 2u);
    EXPECT_EQ (list().getTotalSize(), (int) expected().size());

    // Selecting a key that is already chosen takes it out again, so the keys go from 4 and 7 to 7
    // alone.
    tagActions().selectKey (4);
    EXPECT_EQ (model().getSearchFilterState()->getTags (TagNode::keyTag).size(), 1u);

    tagActions().clearKeyTags();
    EXPECT_TRUE (model().getSearchFilterState()->getTags (TagNode::keyTag).empty());

    // Gives the search a saved search to forget: adding a word changes the search, so the property
    // must be gone from the state and not merely hold another value.
    model().getSearchFilterState()->selectedSavedSearch = 2;
    tagActions().addTextTag ("kick");
    EXPECT_EQ (list().getTotalSize(), (int) expected().size());
    // Without this, a word that was ignored by both the list and the expectation would pass.
    EXPECT_LT (list().getTotalSize(), librarySize);
    EXPECT_FALSE (model().getSearchFilterState()->getState().hasProperty (SearchFilterState::Ids::selectedSavedSearch));

    tagActions().addTextTag ("   ");
    // The one tag is "kick" from before; the blank text added none.
    EXPECT_EQ (model().getSearchTags().size(), 1u);

    const auto snare = tagNamed ("Snare");
    // Turned on beforehand so that the test can see selectTag() switch back from the recent files
    // to an ordinary search.
    model().getSearchFilterState()->showRecentFiles = true;
    tagActions().selectTag (snare);
    EXPECT_FALSE (model().getSearchFilterState()->showRecentFiles.get());
    EXPECT_EQ (list().getTotalSize(), (int) expected().size());
}

TEST_F (TagActionsTest, DeletingATagMovesItsChildrenUpAndTakesItOutOfEverything)
{
    const auto cymbals = tagNamed ("Cymbals");
    const auto drums = tagNamed ("Drums");
    // A copy taken before the deletion, which moves the children to another parent; the loop
    // further down still needs to know which they were.
    const auto children = cymbals->getChildren();
    ASSERT_FALSE (children.empty());

    const auto& file = firstFile ([] (auto& f) { return f.tags.empty() && f.status == 1; });
    auto item = loadItem (file.id);
    actions().getSampleSelection().selectItem (item, false);
    // Cymbals is the file's only real tag, so deleting it must also bring Untagged back, or the
    // file would be left without a tag row.
    tagActions().addTagToSelectedItem (cymbals);
    model().toggleSearchTag (cymbals, true);

    tagActions().deleteTag (cymbals);

    EXPECT_EQ (tags->getTagById (cymbals->getId()), nullptr);
    EXPECT_TRUE (searchTagIds().empty());
    EXPECT_EQ (tagIdsOfFile (file.id), std::vector<int> { 0 });
    // Either form is accepted for a sample without tags: an empty list, or Untagged in first
    // place.
    EXPECT_TRUE (model().getSelectedSampleState()->getTags().empty()
                 || model().getSelectedSampleState()->getTags().front()->getId() == 0);

    for (const auto& child : children)
    {
        // Drums is the parent of Cymbals, so the children move up one level, both in the nodes and
        // in the parent_id column.
        EXPECT_EQ (child->getParent(), drums) << child->getName();
        EXPECT_EQ (queryText (db(), "SELECT parent_id FROM tags WHERE id = " + std::to_string (child->getId())),
                   std::to_string (drums->getId())) << child->getName();
    }

    EXPECT_EQ (filesWithoutATagOrUntagged(), 0);

    // Untagged itself is never deleted: the files without a tag rely on it.
    const auto untaggedRows = queryInt ("SELECT COUNT(*) FROM file_tags WHERE tag_id = 0");
    tagActions().deleteTag (tags->getTagById (TagNode::untaggedId));
    EXPECT_NE (tags->getTagById (TagNode::untaggedId), nullptr);
    EXPECT_EQ (queryInt ("SELECT COUNT(*) FROM file_tags WHERE tag_id = 0"), untaggedRows);
}

// A row whose item the list keeps (the selected sample's, or a row shared with
// the window before a scroll step) shows the file's tags as stored after
// another instance changed them: none taken off left behind, in their new
// order.
TEST_F (TagActionsTest, AKeptRowShowsTheTagsAnotherInstanceGaveItsFileInTheirNewOrder)
{
    // Two files of the first window with two tags or more: one selected, one
    // past where the next window starts.
    const auto [start, size] = list().getWindowRange();
    ASSERT_EQ (start, 0);
    // Leaves enough rows after the first window for the later scroll step to be a real move.
    ASSERT_GT (list().getTotalSize(), size + 100);
    int selectedFile = -1, laterFile = -1;
    // The second file has to lie well inside the part that both windows share. With a window of
    // 200 rows the next one starts at row 100, and a row above 150 is wanted.
    for (int row = 0; row < size && laterFile < 0; ++row)
    {
        const auto item = list().getItem (row);
        // With fewer than two tags, taking the first off and putting it back would leave the order
        // as it was and prove nothing.
        if (item == nullptr || storedTagOrder (item->getListId()).size() < 2)
            continue;
        if (selectedFile < 0)
        {
            selectedFile = item->getListId();
            actions().getSampleSelection().selectItemAtRow (row);
        }
        else if (row > size / 2 + 50)
        {
            laterFile = item->getListId();
        }
    }
    ASSERT_TRUE (selectedFile > 0 && laterFile > 0);
    flushMessages();
    ASSERT_EQ (model().getSelectedItem()->getListId(), selectedFile);

    auto second = startInstance();
    ASSERT_NE (second, nullptr);
    auto& other = test::controllerOf (*second);

    struct Step
    {
        const char* what;
        bool reorder;   // taken off and put back: last in order
    };
    for (const auto& step : { Step { "reordered", true }, Step { "one taken off", false } })
    {
        ASSERT_NE (rowOf (laterFile), -1);
        for (const auto fileId : { selectedFile, laterFile })
        {
            // The second instance's own item for the file, so the first instance can learn of the
            // change only through what is stored or sent to it.
            auto item = other.getSearchService().getItem (fileId);
            ASSERT_NE (item, nullptr);
            // Read from the database anew in each step. A file with tags a, b becomes b, a in the
            // first step; the second then takes off b, which leaves a.
            const auto first = tags->getTagById (storedTagOrder (fileId).front());
            other.getTagActions().removeTagFromItem (item, first);
            if (step.reorder)
                other.getTagActions().addTagToItem (item, first);
        }
        flushMessages();

        // A scroll step: the window overlapping the last one keeps its items.
        actions().getSearchActions().loadVisibleRows (size / 2, size);
        flushMessages();
        ASSERT_EQ (list().getWindowRange().first, size / 2);
        EXPECT_EQ (shownTags (laterFile), storedTagOrder (laterFile)) << step.what << ", a row kept over a scroll step";

        // Searching again replaces the rows but keeps the selected sample's item, the other way in
        // which an outdated tag list could survive.
        actions().rerunSearch (false);
        flushMessages();
        EXPECT_EQ (shownTags (selectedFile), storedTagOrder (selectedFile)) << step.what << ", the selected row";
        flushMessages();
        std::vector<int> paneTags;
        for (const auto& tag : model().getSelectedSampleState()->getTags())
            paneTags.push_back (tag->getId());
        EXPECT_EQ (paneTags, storedTagOrder (selectedFile)) << step.what << ", the selected sample's tags";
    }
}

TEST_F (TagActionsTest, PromptsAreShownInTheWindow)
{
    test::LogCapture capture;
    tagActions().askForTagToAdd (true);
    tagActions().askForTagToAdd (false);
    // Each prompt is recorded with the flag it was asked with, so this checks the number of
    // prompts, their order and their flags together.
    EXPECT_EQ (window->services.addTagPrompts, (std::vector<bool> { true, false }));
    // The log text is matched as it stands, so rewording that message in the tag actions means
    // changing it here too.
    EXPECT_TRUE (capture.contains ("AppActions:: asking user with modal tag to be added to item"));
}

} // namespace vexa
