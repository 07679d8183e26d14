/*
 * Checks the window layout settings kept in a ValueTree node: side panel, product view, A to Z
 * sections, waveform range, sort order and help text. The setters do more than store a value: they
 * may change related settings, normalise their input, or skip a write that would change nothing.
 * The tests look at the resulting properties, at the undo history and at how many change notices a
 * ChangeCounter receives.
 */
#include "state/LayoutState.h"
#include "support/ChangeCounter.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexa
{

namespace
{
    // The layout is declared last because members are built in order and its constructor takes the
    // two above.
    struct LayoutStateTest : ::testing::Test
    {
        juce::UndoManager undoManager;
        juce::ValueTree node { LayoutState::Ids::LAYOUT };
        LayoutState layout { node, &undoManager };
    };
}

TEST_F (LayoutStateTest, ChoosingASidePanelPageOpensThePanelAndHidesTheProductUnlessItIsTheAccountPage)
{
    struct Case
    {
        const char* page;
        bool productStillShown;
    };

    for (const auto& c : { Case { "AccountView", true }, Case { "LocationsView", false } })
    {
        // Both flags are put back on each pass, because the previous case has changed them.
        layout.leftPanelOpen = false;
        layout.showProductInfo = true;

        layout.setLeftPanelContent (c.page);

        EXPECT_EQ (layout.leftPanelContent.get(), c.page);
        EXPECT_TRUE (layout.leftPanelOpen.get());
        EXPECT_EQ (layout.showProductInfo.get(), c.productStillShown) << c.page;
    }
}

TEST_F (LayoutStateTest, AtoZSectionsAreUpperCasedAndOpeningAnOpenOneChangesNothing)
{
    layout.setAtoZSectionOpen ("b", false);
    EXPECT_FALSE (layout.isAtoZSectionOpen ("B"));
    EXPECT_FALSE (layout.openAtoZTags.get().contains ("B"));

    // Empties the history so that canUndo below answers only for the two calls that follow.
    undoManager.clearUndoHistory();
    layout.setAtoZSectionOpen ("b", false);
    // Section A is open from the start, so opening it again leaves no undo step.
    layout.setAtoZSectionOpen ("a", true);
    EXPECT_FALSE (undoManager.canUndo());

    layout.setAtoZSectionOpen ("b", true);
    EXPECT_TRUE (layout.isAtoZSectionOpen ("b"));
    // A reopened section goes to the end of the stored text, not to its alphabetical place.
    EXPECT_TRUE (layout.openAtoZTags.get().endsWith ("B"));
    EXPECT_TRUE (undoManager.canUndo());
}

TEST_F (LayoutStateTest, AnUnchangedWaveformRangeSendsNothingButNaNAlwaysWrites)
{
    // Set before the counter is attached, so that only the later calls are measured.
    layout.setWaveformViewRange (0.25, 0.75);
    test::ChangeCounter changes { layout };

    layout.setWaveformViewRange (0.25, 0.75);
    EXPECT_EQ (changes.settle(), 0);

    // NaN is unequal to everything, itself included, so a comparison with the old value cannot
    // find it unchanged.
    layout.setWaveformViewRange (std::numeric_limits<double>::quiet_NaN(), 0.75);
    EXPECT_EQ (changes.settle(), 1);
    EXPECT_TRUE (std::isnan (layout.waveformViewStart.get()));
}

TEST_F (LayoutStateTest, ZoomFollowsTheVisibleWidth)
{
    layout.setWaveformViewRange (0.25, 0.75);

    EXPECT_DOUBLE_EQ (layout.getWaveformViewWidth(), 0.5);
    // The zoom is the inverse of the visible width: 0.75 - 0.25 = 0.5, and 1 / 0.5 = 2.
    EXPECT_DOUBLE_EQ (layout.getWaveformZoomFactor(), 2.0);
    EXPECT_DOUBLE_EQ (layout.getWaveformZoomStep (60.0), 2.0);
}

TEST_F (LayoutStateTest, SortingByTheDefaultFieldOnAFreshNodeWritesNothing)
{
    test::ChangeCounter changes { layout };

    // Field 0 is what a missing property reads as, so choosing it counts as no change and the node
    // stays empty.
    layout.setLibrarySortField (0);
    layout.setPackSortField (0);

    EXPECT_FALSE (node.hasProperty (LayoutState::Ids::librarySortField));
    EXPECT_FALSE (node.hasProperty (LayoutState::Ids::packSortField));
    EXPECT_EQ (changes.settle(), 0);

    layout.setLibrarySortField (2);
    EXPECT_EQ (changes.settle(), 1);
}

TEST_F (LayoutStateTest, SortLabelsNameTheFieldAndTheDirection)
{
    struct Case
    {
        int field;
        bool forwards;
        const char* library;
        const char* pack;
    };

    // The two lists number their fields differently: 1 is Custom in the library but Genre for
    // packs, and 2 is Date added or Label. Only 0 is Name in both.
    for (const auto& c : { Case { 0, true, "Name (ASC)", "Name (ASC)" }, Case { 1, false, "Custom (DESC)", "Genre (DESC)" },
                           Case { 2, true, "Date added (ASC)", "Label (ASC)" } })
    {
        layout.librarySortField = static_cast<FileSource::SortFields> (c.field);
        layout.librarySortForwards = c.forwards;
        layout.packSortField = c.field;
        layout.packSortForwards = c.forwards;

        EXPECT_EQ (layout.getLibrarySortLabel(), c.library);
        EXPECT_EQ (layout.getPackSortLabel(), c.pack);
    }
}

TEST_F (LayoutStateTest, TogglesAndProductShowingAnnounceThemselves)
{
    test::ChangeCounter changes { layout };

    layout.toggleLeftPanel();
    // The panel is open on a fresh node, so the first toggle closes it.
    EXPECT_FALSE (layout.leftPanelOpen.get());
    EXPECT_EQ (changes.settle(), 1);

    layout.showProduct (77);
    EXPECT_TRUE (layout.showProductInfo.get());
    EXPECT_EQ (layout.selectedProductId.get(), 77);
    // showProduct sets two properties but adds only one notice to the count.
    EXPECT_EQ (changes.settle(), 2);

    layout.setHelp ("Sample Gain", "Increase or decrease sample gain.");
    layout.reset();
    // reset empties the help text but leaves the help parameter as it was.
    EXPECT_EQ (layout.helpParameter.get(), "Sample Gain");
    EXPECT_EQ (layout.helpText.get(), juce::String());
}

} // namespace vexa
