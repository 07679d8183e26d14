/*
 * Drives the model through the life of a session: a fresh state, saving and restoring, migration
 * of older states, and the search, tag and selection rules built on the state nodes. Restored
 * states mostly travel as bytes through throughTheHost() and then into setStateTree(), after which
 * the tests look at the model's wrappers and at its live tree. Services and tags are shared
 * objects, while an extra model made inside a test gets its own list and selection. The last test
 * simulates long use and watches the undo history and the heap.
 */
#include "controller/SharedServices.h"
#include "database/LocalDataService.h"
#include "database/SavedSearchModel.h"
#include "state/SamplerState.h"
#include "state/TimestretcherState.h"
#include "state/TagsModel.h"
#include "state/UserAccountState.h"
#include "state/AudioLibraryItem.h"
#include "state/DragOptionState.h"
#include "state/HostState.h"
#include "state/LayoutState.h"
#include "state/LibraryTreeState.h"
#include "state/LocationFilterState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "support/DatabaseTestHelpers.h"
#include "support/RecordingSelectionTable.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"
#include "platform/MainLog.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <set>

namespace vexa
{
namespace
{
    // The members build on each other: the list and the selection take references to those above
    // them, and the model takes pointers to both. It therefore comes last, and is destroyed first.
    struct VexaModelTest : ::testing::Test
    {
        juce::SharedResourcePointer<MainLog> mainLog;
        // A shared resource pointer gives the one instance of its type and keeps it alive while
        // any pointer to it exists, so tags created through this pointer reach other holders of
        // the same model.
        juce::SharedResourcePointer<TagsModel> tagsModel;
        juce::SharedResourcePointer<SharedServices> services;
        test::RecordingSelectionTable selectionTable;
        test::ListServices listServices;
        SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
        MultipleSelectionModel selection { *tagsModel, selectionTable };
        VexaModel model { services->getModelServices(), &list, &selection };

        // A state as the host hands it back: written out and read again.
        static juce::ValueTree throughTheHost (const juce::ValueTree& tree)
        {
            juce::MemoryOutputStream out;
            tree.writeToStream (out);
            return VexaModel::readStateTree (out.getData(), out.getDataSize());
        }

        // A bare root with just a version, to which a test adds the nodes its case is about.
        static juce::ValueTree stateOfVersion (int version)
        {
            juce::ValueTree tree (VexaModel::Ids::WAVE);
            tree.setProperty (VexaModel::Ids::version, version, nullptr);
            return tree;
        }
    };
}

TEST_F (VexaModelTest, AFreshStateHasEveryNodeWithItsDefaults)
{
    EXPECT_FALSE (model.hasVersion());
    model.createFreshState();

    const auto tree = model.getStateTree();
    EXPECT_EQ ((int) tree.getProperty (VexaModel::Ids::version), 5);
    EXPECT_EQ (tree.getProperty (VexaModel::Ids::helpText).toString(), "");
    EXPECT_EQ (tree.getNumChildren(), 12);

    // Children are compared by position, so adding or moving a node in the model means changing
    // this list as well as the child counts 12 and 13 further down.
    const char* order[] = { "LAYOUT", "SAMPLER", "SEARCH_FILTER", "TIMESTRETCHER", "DRAG_OPTION", "SELECTED_SAMPLE",
                            "HOST", "MIDI", "LOCATION_FILTER", "USER_ACCOUNT", "AUDIOFILTERS", "LIBRARY_TREE" };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (tree.getChild (i).getType().toString(), order[i]);

    EXPECT_EQ (model.getHostState()->tempo.get(), 120.0);
    EXPECT_EQ (model.getSearchFilterState()->sortColumn.get(), 8);
    EXPECT_TRUE (model.getSelectedSampleState()->isStateOnly.get());
    // -1 is the id while no sample is selected; resetting everything leads back to it.
    EXPECT_EQ (model.getSelectedSampleState()->sampleId.get(), -1);
}

TEST_F (VexaModelTest, AStateSavedAndRestoredKeepsEveryLiveNodeAndItsValues)
{
    model.createFreshState();
    // Handles taken before the restore. Comparing value trees with == asks whether they are the
    // same node, not whether their content is equal, so the checks below show that the live nodes
    // were refilled and not exchanged.
    const auto layoutNode = model.getLayoutState()->getState();
    const auto searchNode = model.getSearchFilterState()->getState();

    model.getLayoutState()->uiWidth = 1400;
    model.setSearchText ("dusty");
    model.getHostState()->setTempo (97.0);
    const auto saved = throughTheHost (model.getStateTree());
    ASSERT_TRUE (saved.isValid());

    // All three values move away from the saved ones, so 1400, "dusty" and 97 can only come back
    // through the restore.
    model.getLayoutState()->uiWidth = 900;
    model.setSearchText ("other");
    model.getHostState()->setTempo (140.0);

    model.setStateTree (saved);

    EXPECT_EQ (model.getLayoutState()->getState(), layoutNode);
    EXPECT_EQ (model.getSearchFilterState()->getState(), searchNode);
    // Keeping the node is not enough: it must also still hang in the model's tree, or later
    // changes would be missing from the next save.
    EXPECT_TRUE (layoutNode.isAChildOf (model.getStateTree()));
    EXPECT_EQ (model.getLayoutState()->uiWidth.get(), 1400);
    EXPECT_EQ (model.getSearchText(), "dusty");
    EXPECT_EQ (model.getHostState()->tempo.get(), 97.0);
}

TEST_F (VexaModelTest, AStateLackingANodeResetsThatNodeInTheLiveTree)
{
    model.createFreshState();
    model.getHostState()->setTempo (140.0);

    // The removal needs a copy, since a value tree is a handle and would otherwise change the
    // model itself.
    auto loaded = model.getStateTree().createCopy();
    loaded.removeChild (loaded.getChildWithName (HostState::Ids::HOST), nullptr);
    model.setStateTree (loaded);

    // A node missing from the loaded state means defaults, not "leave as it is": the tempo goes
    // from 140 to 120.
    EXPECT_EQ (model.getHostState()->tempo.get(), 120.0);
    EXPECT_TRUE (model.getStateTree().getChildWithName (HostState::Ids::HOST).isValid());
}

TEST_F (VexaModelTest, AStateWithoutTheLocationAndLibraryTreeNodesKeepsEverythingElseItHolds)
{
    model.createFreshState();
    auto loaded = model.getStateTree().createCopy();
    loaded.removeChild (loaded.getChildWithName (LocationFilterState::Ids::LOCATION_FILTER), nullptr);
    loaded.removeChild (loaded.getChildWithName (LibraryTreeState::Ids::LIBRARY_TREE), nullptr);
    loaded.getChildWithName (LayoutState::Ids::LAYOUT).setProperty (LayoutState::Ids::uiWidth, 1333, nullptr);
    loaded.getChildWithName (SearchFilterState::Ids::SEARCH_FILTER).setProperty (SearchFilterState::Ids::searchText, "dusty", nullptr);
    // A node type the model has no wrapper for; it must pass through unharmed.
    juce::ValueTree future ("FUTURE_NODE");
    future.setProperty ("x", 1, nullptr);
    loaded.appendChild (future, nullptr);

    // Two starting points: a model whose nodes already exist and get refilled, and one whose first
    // state is the loaded one.
    for (const bool alreadySetUp : { true, false })
    {
        SampleListModel otherList { *listServices.log, *listServices.library, *listServices.favourites };
        MultipleSelectionModel otherSelection { *tagsModel, selectionTable };
        VexaModel other (services->getModelServices(), &otherList, &otherSelection);
        if (alreadySetUp)
            other.createFreshState();

        // Going through bytes again in each round gives the model a tree of its own, so loaded is
        // the same for both rounds.
        other.setStateTree (throughTheHost (loaded));
        const auto tree = other.getStateTree();

        EXPECT_EQ (other.getLayoutState()->uiWidth.get(), 1333) << alreadySetUp;
        EXPECT_EQ (other.getSearchText(), "dusty") << alreadySetUp;
        EXPECT_TRUE (tree.getChildWithName ("FUTURE_NODE").isEquivalentTo (future)) << alreadySetUp;
        EXPECT_EQ ((int) tree.getProperty (VexaModel::Ids::version), 5) << alreadySetUp;
        EXPECT_TRUE (other.getLocationFilterState()->getState().isAChildOf (tree)) << alreadySetUp;
        EXPECT_TRUE (other.getLibraryTreeState()->getState().isAChildOf (tree)) << alreadySetUp;
        // Twelve nodes less the two removed plus the unknown one make 11; the model adds the
        // missing two again, which gives 13.
        EXPECT_EQ (tree.getNumChildren(), 13) << alreadySetUp;
    }
}

TEST_F (VexaModelTest, FromTwoHundredAndFiftySelectedFilesTheQueryNamesTheSelectionTableInsteadOfTheIds)
{
    model.createFreshState();

    // The last size that still lists its ids, and the first that uses the table.
    for (const int numSelected : { MultipleSelectionModel::tableThreshold - 1, MultipleSelectionModel::tableThreshold })
    {
        std::set<int> ids;
        for (int id = 1; id <= numSelected; ++id)
            ids.insert (id);
        selection.replaceSelection (FileIdSet (ids));

        const auto query = model.buildSearchQuery (false);
        const bool inTable = numSelected >= MultipleSelectionModel::tableThreshold;
        EXPECT_EQ (query.selectedIds.size(), inTable ? 0u : (size_t) numSelected) << numSelected;
        // The query carries either the ids or the table name, never both: below the threshold the
        // name is empty, from the threshold on the id set is.
        EXPECT_EQ (query.tempTableName, inTable ? selection.getTempTableName() : juce::String()) << numSelected;
    }
}

TEST_F (VexaModelTest, OlderStatesMigrate)
{
    struct Case
    {
        int version;
        bool stretchMode;
        const char* dragOption;
        // A void value means that the property is left out of the loaded node.
        juce::var dragOptions;
        bool stretchEnabled;
        bool dragRaw;
        const char* dragOptionAfter;
    };

    // In version 2 the old stretchMode decides whether stretching is on; from version 3 on it ends
    // up on even where stretchMode is false. Versions 2 and 3 take the raw flag from the old
    // settings, true for DRAG_STRETCHED and DRAG_RAW_FILE and false for DRAG_TRIMMED, and then
    // mark dragOption as deprecated. Version 4 keeps dragOption and sets the raw flag only for
    // dragOptions 1; 0, 2 and an absent value give false.
    const Case cases[] = {
        { 2, true, "DRAG_STRETCHED", {}, true, true, "DRAG_DEPRECATED" },
        { 2, false, "DRAG_TRIMMED", {}, false, false, "DRAG_DEPRECATED" },
        { 3, false, "DRAG_TRIMMED", {}, true, false, "DRAG_DEPRECATED" },
        { 3, true, "DRAG_RAW_FILE", {}, true, true, "DRAG_DEPRECATED" },
        { 4, false, "DRAG_TRIMMED", 1, true, true, "DRAG_TRIMMED" },
        { 4, false, "DRAG_TRIMMED", 0, true, false, "DRAG_TRIMMED" },
        { 4, false, "DRAG_TRIMMED", 2, true, false, "DRAG_TRIMMED" },
        { 4, false, "DRAG_TRIMMED", {}, true, false, "DRAG_TRIMMED" },
    };

    for (const auto& c : cases)
    {
        // A new model for each case, so that no result can be left over from the case before.
        SampleListModel freshList { *listServices.log, *listServices.library, *listServices.favourites };
        MultipleSelectionModel freshSelection { *tagsModel, selectionTable };
        VexaModel fresh (services->getModelServices(), &freshList, &freshSelection);

        auto loaded = stateOfVersion (c.version);
        juce::ValueTree sampler (SamplerState::Ids::SAMPLER);
        sampler.setProperty (SamplerState::Ids::stretchMode, c.stretchMode, nullptr);
        juce::ValueTree drag (DragOptionState::Ids::DRAG_OPTION);
        drag.setProperty (DragOptionState::Ids::dragOption, c.dragOption, nullptr);
        // Storing a void value would create the property, and the case without one would not be
        // tested.
        if (! c.dragOptions.isVoid())
            drag.setProperty (DragOptionState::Ids::dragOptions, c.dragOptions, nullptr);
        loaded.appendChild (sampler, nullptr);
        loaded.appendChild (drag, nullptr);

        fresh.setStateTree (throughTheHost (loaded));

        const auto label = "version " + juce::String (c.version) + " " + c.dragOption;
        EXPECT_EQ (fresh.getTimestretcherState()->stretchEnabled.get(), c.stretchEnabled) << label;
        EXPECT_EQ (fresh.getDragOptionState()->DRAG_RAW.get(), c.dragRaw) << label;
        EXPECT_EQ (fresh.getDragOptionState()->dragOption.get(), c.dragOptionAfter) << label;
        EXPECT_EQ ((int) fresh.getStateTree().getProperty (VexaModel::Ids::version), 5) << label;
        // Only two nodes were loaded; the other ten are filled in by the model.
        EXPECT_EQ (fresh.getStateTree().getNumChildren(), 12) << label;
    }
}

TEST_F (VexaModelTest, ANewerStateKeepsItsVersionAndTheNodesThisVersionDoesNotKnow)
{
    model.createFreshState();

    auto newer = model.getStateTree().createCopy();
    // One above the 5 that this model writes into a fresh state.
    newer.setProperty (VexaModel::Ids::version, 6, nullptr);
    newer.setProperty ("futureSetting", 42, nullptr);
    juce::ValueTree future ("FUTURE_NODE");
    future.setProperty ("x", 1, nullptr);
    // The nested child makes sure that an unknown node is kept with all that is below it;
    // isEquivalentTo() compares the whole subtree.
    future.appendChild (juce::ValueTree ("DETAIL"), nullptr);
    newer.appendChild (future, nullptr);
    newer.getChildWithName (LayoutState::Ids::LAYOUT).setProperty (LayoutState::Ids::uiWidth, 1234, nullptr);

    for (const bool alreadySetUp : { true, false })
    {
        SampleListModel otherList { *listServices.log, *listServices.library, *listServices.favourites };
        MultipleSelectionModel otherSelection { *tagsModel, selectionTable };
        VexaModel other (services->getModelServices(), &otherList, &otherSelection);
        if (alreadySetUp)
            other.createFreshState();

        other.setStateTree (throughTheHost (newer));
        const auto tree = other.getStateTree();

        // The version stays 6 and is not lowered to 5, because the tree still holds content that
        // belongs to the newer layout.
        EXPECT_EQ ((int) tree.getProperty (VexaModel::Ids::version), 6) << alreadySetUp;
        EXPECT_EQ ((int) tree.getProperty ("futureSetting"), 42) << alreadySetUp;
        EXPECT_TRUE (tree.getChildWithName ("FUTURE_NODE").isEquivalentTo (future)) << alreadySetUp;
        EXPECT_EQ (other.getLayoutState()->uiWidth.get(), 1234) << alreadySetUp;

        // And it goes back to the host the same.
        const auto again = throughTheHost (tree);
        EXPECT_EQ ((int) again.getProperty (VexaModel::Ids::version), 6) << alreadySetUp;
        EXPECT_TRUE (again.getChildWithName ("FUTURE_NODE").isValid()) << alreadySetUp;
    }
}

TEST_F (VexaModelTest, AStateThatIsNotAWholeWaveTreeGivesAFreshStateAndALogLine)
{
    model.createFreshState();
    model.getLocationFilterState()->getOrCreateLibraryEntry (77, true);
    // Counted with entry 77 included; this is the upper limit for the check after the loop.
    const int locationChildren = model.getLocationFilterState()->getState().getNumChildren();

    juce::ValueTree good = model.getStateTree().createCopy();
    good.getChildWithName (LayoutState::Ids::LAYOUT).setProperty (LayoutState::Ids::uiWidth, 1500, nullptr);
    juce::MemoryOutputStream out;
    good.writeToStream (out);

    juce::ValueTree notWave ("SOMETHING_ELSE");
    // It carries a valid version, so its type is the only ground for refusing it.
    notWave.setProperty (VexaModel::Ids::version, 5, nullptr);

    struct Case
    {
        const char* name;
        juce::ValueTree tree;
    };

    // Four ways to fail: bytes cut off at the end, a wrong root type, no tree at all, and a right
    // root that lacks its version.
    const Case cases[] = {
        { "truncated", VexaModel::readStateTree (out.getData(), out.getDataSize() - 7) },
        { "not a WAVE tree", notWave },
        { "invalid", juce::ValueTree() },
        { "without a version", juce::ValueTree (VexaModel::Ids::WAVE) },
    };

    for (const auto& c : cases)
    {
        // Both values leave their defaults before each load, so reading 300 and 120 afterwards
        // shows that the old state was dropped and not merely kept.
        model.getLayoutState()->nameColumnWidth = 420;
        model.getHostState()->setTempo (140.0);
        // Opened anew for each case, so that every refusal has to write its own line.
        test::LogCapture log;

        model.setStateTree (c.tree);

        EXPECT_EQ (model.getLayoutState()->nameColumnWidth.get(), 300) << c.name;
        EXPECT_EQ (model.getHostState()->tempo.get(), 120.0) << c.name;
        EXPECT_EQ ((int) model.getStateTree().getProperty (VexaModel::Ids::version), 5) << c.name;
        EXPECT_EQ (model.getStateTree().getNumChildren(), 12) << c.name;
        EXPECT_TRUE (log.contains ("Model::")) << c.name;
    }

    // A fresh state rebuilds the library entries; it never leaves the filter empty.
    EXPECT_LE (model.getLocationFilterState()->getState().getNumChildren(), locationChildren);
    // The counterpart to "truncated": the same bytes at full length read back as an equal tree, so
    // the cut alone caused the refusal.
    EXPECT_EQ (VexaModel::readStateTree (out.getData(), out.getDataSize()).isEquivalentTo (good), true);
}

TEST_F (VexaModelTest, SelectingAPlaceholderIsRefused)
{
    model.createFreshState();
    auto real = std::make_shared<AudioLibraryItem> (*listServices.favourites, 12, "kick.wav", juce::File ("/samples/kick.wav"), 1, 10, 0, "", "");
    // A real selection comes first, so that the refusal below has something it could wrongly
    // replace.
    model.selectItem (real);
    ASSERT_EQ (model.getSelectedItem(), real);
    EXPECT_FALSE (model.getSelectedSampleState()->isStateOnly.get());
    EXPECT_EQ (model.getSelectedSampleState()->sampleId.get(), 12);

    test::LogCapture log;
    model.selectItem (std::make_shared<AudioLibraryItem> (*listServices.favourites, AudioLibraryItem::placeholderId, "Pending"));

    // The item, the state node and the list each hold the selection, and all three must still name
    // sample 12.
    EXPECT_EQ (model.getSelectedItem(), real);
    EXPECT_EQ (model.getSelectedSampleState()->sampleId.get(), 12);
    EXPECT_EQ (list.getSelectedId(), 12);
    EXPECT_TRUE (log.contains ("VexaModel::selectItem . Trying to select placeholder"));
}

TEST_F (VexaModelTest, ATagIsOfferedOnlyWhereItCanStillWidenOrKeepTheResult)
{
    struct Case
    {
        const char* name;
        // Prepares the search for the case; it runs on a model that has just been cleared.
        std::function<void (VexaModel&)> set;
        std::set<int> resultTagIds;
        bool selectable;
    };

    // Created ahead of the cases because two of their lambdas capture it by value.
    const auto snare = tagsModel->createTag (3, "Snare", -1, 0, TagNode::standardTag, 3);

    // The tag asked about has id 7, and 99 stands for a result without it. With searchMode off,
    // the tag is offered freely while nothing else filters; once text or the favourites filter is
    // set, it has to occur in the result. With searchMode on, an empty search offers it, but after
    // Snare has been added it must again be among the result's tags.
    const Case cases[] = {
        { "OR search, nothing else", [] (auto&) {}, { 99 }, true },
        { "OR search with text, tag not in the result", [] (auto& m) { m.setSearchText ("kick"); }, { 99 }, false },
        { "OR search with text, tag in the result", [] (auto& m) { m.setSearchText ("kick"); }, { 7 }, true },
        { "OR search with favourites only", [] (auto& m) { m.getSearchFilterState()->onlyShowFavouriteSounds = true; }, { 99 }, false },
        { "narrow and empty, no result tags yet", [] (auto& m) { m.getSearchFilterState()->searchMode = true; }, {}, true },
        { "narrow with a tag, tag not in the result", [snare] (auto& m)
          {
              m.getSearchFilterState()->searchMode = true;
              m.toggleSearchTag (snare, true);
          }, { 99 }, false },
        { "narrow with a tag, tag in the result", [snare] (auto& m)
          {
              m.getSearchFilterState()->searchMode = true;
              m.toggleSearchTag (snare, true);
          }, { 7 }, true },
    };

    auto tag = tagsModel->createTag (7, "Kick", -1, 0, TagNode::standardTag, 7);
    auto word = std::make_shared<TagNode> ("dusty", -1, nullptr, TagNode::textTag);

    for (const auto& c : cases)
    {
        // The cases share one model, so text, tags and search mode from the previous case have to
        // go before the next is set up.
        model.createFreshState();
        model.clearSearch();
        model.getSearchFilterState()->reset();
        c.set (model);
        model.setResultTagIds (c.resultTagIds);

        // Asked before toggling, because a successful toggle changes the search on which the
        // answer depends.
        EXPECT_EQ (model.isTagSelectable (tag), c.selectable) << c.name;
        // toggleSearchTag() reports whether it accepted the tag, and must follow the same rule as
        // isTagSelectable().
        EXPECT_EQ (model.toggleSearchTag (tag, false), c.selectable) << c.name;

        // Keys and typed words may always be added.
        EXPECT_TRUE (model.isTagSelectable (tagsModel->getKeyTag (5))) << c.name;
        EXPECT_TRUE (model.isTagSelectable (word)) << c.name;
    }
}

TEST_F (VexaModelTest, ASelectionRestoredFromStateTakesTheNodesValues)
{
    model.createFreshState();
    auto& selected = *model.getSelectedSampleState();
    selected.sampleBPM = 128.0;
    // A start point below zero, which the item must not take over: it reads 0.0 below.
    selected.startPoint = -0.5f;
    selected.loop = true;

    // Built with the platform's separator, since the item's name is the part of the path after the
    // last one.
    const auto path = juce::File::getSeparatorString() + "lib" + juce::File::getSeparatorString() + "loop.wav";
    auto item = model.setupItemFromState (33, path, 4);

    EXPECT_EQ (item->getListId(), 33);
    EXPECT_EQ (item->getName(), "loop.wav");
    EXPECT_EQ (item->getTempo(), 128.0);
    EXPECT_EQ (item->getStartPoint(), 0.0);
    EXPECT_TRUE (item->isRestoredFromState());
    EXPECT_EQ (list.getSelectedId(), 33);
    // Without a separator the whole path becomes the name.
    EXPECT_EQ (model.setupItemFromState (34, "noseparator", 4)->getName(), "noseparator");
}

TEST_F (VexaModelTest, ASavedSearchRestoresBothFilterNodes)
{
    test::TempFolder folder;
    juce::SharedResourcePointer<LocalDataService> dataService;
    juce::SharedResourcePointer<SavedSearchModel> savedSearches;
    ASSERT_TRUE (dataService->open (folder / "vexa.db3", true));

    model.createFreshState();
    auto& search = *model.getSearchFilterState();
    auto& location = *model.getLocationFilterState();

    search.searchText = "dusty";
    search.showLoops = 2;
    search.keys = "5,17";
    location.selectFolder ((folder / "Drums").getFullPathName(), 1, { 2, 3 }, { 2, 1 });
    // Both texts are taken before clearing; they are what gets stored and what the restored nodes
    // are compared with at the end.
    const auto searchXml = search.toXmlString();
    const auto locationXml = location.toXmlString();

    dataService->savedSearches().add ("Dusty loops", searchXml, locationXml);
    model.clearSearch();
    location.clearFolderSelection();
    // These two make sure that clearing worked, as otherwise the checks after the restore would
    // pass on values that had never left.
    ASSERT_FALSE (location.isFolderFilterActive());
    ASSERT_EQ (search.searchText.get(), "");

    // Reads the stored searches back, so the entry below has made the trip through the database.
    dataService->savedSearches().load();
    const auto entry = savedSearches->getSearch (0);
    ASSERT_EQ (entry.name, "Dusty loops");

    // assign() fills the existing nodes, so the references search and location stay usable and
    // show the new values.
    search.assign (juce::ValueTree::fromXml (entry.searchStateXml));
    location.assign (juce::ValueTree::fromXml (entry.locationStateXml));

    EXPECT_EQ (search.searchText.get(), "dusty");
    EXPECT_EQ (search.showLoops.get(), 2);
    EXPECT_EQ (search.keys.get(), "5,17");
    EXPECT_TRUE (location.isFolderFilterActive());
    EXPECT_EQ (location.getSelectedFolderIds(), "2,3");
    // Comparing the full text also covers the properties not checked one by one above.
    EXPECT_EQ (search.toXmlString(), searchXml);
    EXPECT_EQ (location.toXmlString(), locationXml);
}

TEST_F (VexaModelTest, ResettingEverythingEmptiesSelectionSearchTagsAndFolderTree)
{
    model.createFreshState();
    // From here to the user name, each part that the reset might touch gets some content, so that
    // an empty result means something.
    auto tag = tagsModel->createTag (2, "Kick", -1, 0, TagNode::standardTag, 2);
    model.toggleSearchTag (tag, true);
    model.selectItem (std::make_shared<AudioLibraryItem> (*listServices.favourites, 5, "a.wav", juce::File ("/a.wav"), 1, 1, 0, "", ""));
    model.getLibraryTreeState()->getState().appendChild (juce::ValueTree (FolderState::Ids::folderId), nullptr);
    model.getUserAccountState()->username = "ada";

    model.resetEverything();

    EXPECT_FALSE (model.hasSelectedItem());
    EXPECT_TRUE (model.getSearchTags().empty());
    EXPECT_EQ (model.getSearchFilterState()->getState().getProperty ("tagList").toString(), "");
    EXPECT_EQ (model.getLibraryTreeState()->getState().getNumChildren(), 0);
    EXPECT_EQ (model.getSelectedSampleState()->sampleId.get(), -1);
    // The account is the exception: resetting the model does not sign the user out.
    EXPECT_EQ (model.getUserAccountState()->username.get(), "ada");
    // The tag is gone from the shared tags model too, not just from the search.
    EXPECT_EQ (tagsModel->getTagById (2), nullptr);
}

// Eight hours at the desk: help text on every hover, a playing host changing
// tempo and launch state, words typed into the search, samples picked; about
// sixty thousand writes, the message loop turning between gestures. From the
// first hour on, the undo history and the heap stay where they were.
TEST_F (VexaModelTest, ADayOfUseLeavesTheUndoHistoryAndTheHeapFlat)
{
    model.createFreshState();
    auto& undo = model.getUndoManager();
    auto& layout = *model.getLayoutState();
    auto& host = *model.getHostState();

    const juce::StringArray hovers { "Gain", "Fade In", "Fade Out", "Transpose", "Low Pass", "High Pass",
                                     "Loop", "Reverse", "Favourite", "Tags", "Search", "Key" };
    const juce::StringArray words { "kick", "snare", "dusty", "vinyl", "pad", "bass", "hat", "perc" };
    // Created before the first measurement, so the items themselves do not count as growth.
    std::vector<std::shared_ptr<AudioLibraryItem>> items;
    for (int id = 1; id <= 64; ++id)
        items.push_back (std::make_shared<AudioLibraryItem> (*listServices.favourites, id, "s" + juce::String (id) + ".wav",
                                                             juce::File ("/lib/s" + juce::String (id) + ".wav"), 1, 1000, 0, "", ""));

    // uordblks counts the bytes in use inside the allocator's arenas and hblkhd those in
    // separately mapped blocks; without the second, large allocations would go unseen. Freed
    // memory that the allocator holds on to is not included.
    const auto heapInUse = []
    {
        const auto info = mallinfo2();
        return (juce::int64) (info.uordblks + info.hblkhd);
    };

    const auto minuteOfUse = [&] (int minute)
    {
        for (int i = 0; i < 40; ++i)
        {
            // The start shifts by 7 each minute: minute 0 begins at hover 0, minute 1 at 7, minute
            // 2 at 14 % 12 = 2. Forty steps pass over all twelve texts, and neighbouring steps
            // always differ, so a step is never a rewrite of the same text.
            const auto& hover = hovers[(minute * 7 + i) % hovers.size()];
            layout.setHelp (hover, "Help on " + hover + ".");
        }

        host.setTempo (120.0 + minute % 5);
        // The shift gives 1, 2, 4 and 8 in turn, and the first flag is set every third minute.
        host.setLaunchQuantise ({ minute % 3 == 0, false, (float) (1 << (minute % 4)) });
        host.setLaunchPending (minute % 2 == 0);

        const auto& word = words[minute % words.size()];
        // Typing letter by letter: "kick" is set as "k", "ki", "kic" and "kick".
        for (int length = 1; length <= word.length(); ++length)
            model.setSearchText (word.substring (0, length));

        for (int i = 0; i < 4; ++i)
        {
            // Four items a minute out of 64, so the round starts again after 16 minutes.
            model.selectItem (items[(size_t) (minute * 4 + i) % items.size()]);
            model.setStartPoint (0.01 * i);
        }

        // Twice an hour, with a new width: 1200 at minute 0, 1230 at minute 30, 1260 at minute 60.
        if (minute % 30 == 0)
            layout.uiWidth = 1200 + minute % 200;

        // A failed ASSERT leaves only this lambda, not the test, and requires that the lambda
        // returns nothing.
        ASSERT_TRUE (test::flushMessages());
    };

    int minute = 0;
    const auto hourOfUse = [&]
    {
        // The end is fixed once on entry while minute keeps counting across calls, so the second
        // hour covers minutes 60 to 119 and the patterns above carry on.
        for (const auto end = minute + 60; minute < end;)
            minuteOfUse (minute++);
    };

    // The first hour fills caches and the undo history up to their working size; the figures taken
    // after it are the baseline.
    hourOfUse();
    const auto units = undo.getNumberOfUnitsTakenUpByStoredCommands();
    const auto transactions = undo.getNumTransactionsKept();
    const auto heap = heapInUse();

    for (int hour = 2; hour <= 8; ++hour)
    {
        hourOfUse();
        SCOPED_TRACE ("hour " + std::to_string (hour));
        // The limit is the larger of the first hour's figure and the manager's own cap, plus a
        // quarter for fluctuation. Multiplying before dividing keeps the integer result exact
        // enough: 10 gives 12, whereas 5 / 4 first would give 10.
        EXPECT_LE (undo.getNumberOfUnitsTakenUpByStoredCommands(), juce::jmax (units, StateUndoManager::maxUnitsKept) * 5 / 4);
        EXPECT_LE (undo.getNumTransactionsKept(), juce::jmax (transactions, StateUndoManager::minTransactionsKept) * 5 / 4);
        // Measured against the first hour and not the previous one, so a small steady leak adds up
        // over seven hours until it passes 512 KiB.
        EXPECT_LE (heapInUse() - heap, (juce::int64) 512 * 1024);
    }

    // A history that had been emptied would also stay flat; this shows that there is still
    // something to undo.
    EXPECT_TRUE (undo.canUndo());
}

} // namespace vexa
