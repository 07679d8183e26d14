/*
 * Runs LibraryInclusion beside the LocationFilterState it reads and checks that both give the same
 * answers through a chain of changes. Each step starts from the state the step before it left, so
 * the order matters. The LibraryState is shared, so it is cleared at both ends to keep the four
 * test libraries from mixing with other tests.
 */
#include "controller/AppActions.h"
#include "state/LibraryState.h"
#include "state/LocationFilterState.h"
#include "state/VexaModel.h"
#include "ui/sidepanel/LibraryInclusion.h"

#include <gtest/gtest.h>

namespace vexa
{

// The rows' shared reading of the location filter answers as the filter
// does, after every kind of change to it.
TEST (LibraryInclusion, AnswersAsTheFilterAfterEachChange)
{
    juce::SharedResourcePointer<LibraryState> library;
    library->clear();
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (int i = 1; i <= 4; ++i)
        library->addSource (i, root.getChildFile ("Library " + juce::String (i)), 100 + i, "Library " + juce::String (i),
                            FileSourceInfo { 10, SourceStatus::UpToDate, 10, 10, i, 0 }, false);

    AppActions actions (nullptr);
    auto& filter = *actions.getModel().getLocationFilterState();
    LibraryInclusion inclusion (filter);

    const auto expectSame = [&] (const char* step)
    {
        EXPECT_EQ (inclusion.getIncludedSourceIds(), filter.getIncludedSourceIds()) << step;
        EXPECT_EQ (inclusion.isPackFilterActive(), filter.isPackFilterActive()) << step;
        for (int id = 1; id <= 4; ++id)
            EXPECT_EQ (inclusion.isLibraryIncluded (id), filter.isLibraryIncluded (id)) << step << " " << id;
    };

    expectSame ("all included");
    filter.setLibraryIncluded (2, false, false);
    expectSame ("one excluded");
    filter.setLibraryIncluded (3, true, true);
    expectSame ("one alone");
    // Comparing the two readings can't show that both are wrong in the same way, so this pins a
    // real answer: library 3 alone.
    ASSERT_EQ (inclusion.getIncludedSourceIds(), std::vector<int> { 3 });
    filter.selectPack (4);
    expectSame ("a pack selected");
    filter.clearPackSelection();
    expectSame ("the pack cleared");
    // Another node in the wrapper's place is followed.
    juce::ValueTree replacement (LocationFilterState::Ids::LOCATION_FILTER);
    replacement.copyPropertiesAndChildrenFrom (filter.getState(), nullptr);
    // The copy is altered before the swap. With an identical one, a reading still tied to the old
    // node could pass unnoticed.
    replacement.getChild (0).setProperty (LocationFilterState::Ids::sourceIncluded, true, nullptr);
    filter.getState() = replacement;
    expectSame ("another node");
    filter.getState().removeAllChildren (nullptr);
    EXPECT_FALSE (inclusion.isLibraryIncluded (1)) << "a missing entry is mended by the filter";
    expectSame ("entries mended");
    library->clear();
}

} // namespace vexa
