// Every property of every state wrapper, one table: its default while absent,
// its write through the undo manager, the silence of a same-value write and
// what the wrapper's reset keeps.
#include "state/SamplerState.h"
#include "state/TimestretcherState.h"
#include "state/AudioFiltersState.h"
#include "state/DragOptionState.h"
#include "state/HostState.h"
#include "state/LayoutState.h"
#include "state/MidiState.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "support/ChangeCounter.h"
#include "support/ModelServicesForTests.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <ostream>

namespace vexa
{

namespace
{
    // Gives the table one name for putting a wrapper back to its defaults, picked by the wrapper's
    // static type. Most wrappers call it reset, but the last two offer refresh for the same job. A
    // wrapper added to the table needs an overload here as well.
    void resetWrapper (LayoutState& s) { s.reset(); }
    void resetWrapper (HostState& s) { s.reset(); }
    void resetWrapper (MidiState& s) { s.reset(); }
    void resetWrapper (SearchFilterState& s) { s.reset(); }
    void resetWrapper (SelectedSampleState& s) { s.reset(); }
    void resetWrapper (DragOptionState& s) { s.reset(); }
    void resetWrapper (AudioFiltersState& s) { s.reset(); }
    void resetWrapper (SamplerState& s) { s.refresh(); }
    void resetWrapper (TimestretcherState& s) { s.refresh(); }

    // One row of the table: a single property of a single wrapper, with the typed access hidden
    // behind functions on the base class. That lets the same four tests run over wrappers and
    // value types that otherwise share no common signature.
    struct PropertyCase
    {
        std::string wrapper;
        // Made by the macro from the member's name, so a row works only where the wrapper stores
        // the value under a property spelled exactly like that member.
        juce::Identifier property;
        // Some wrappers also need the model services and others do not. The macro tests at compile
        // time which constructor exists, so callers pass all three arguments and the row drops the
        // one its wrapper cannot take.
        std::function<std::unique_ptr<ValueTreeWrapper> (juce::ValueTree, juce::UndoManager*, const ModelServices&)> make;
        // Casts down to the row's own wrapper type without a runtime check, so it must be given an
        // object that came from the same row's make. The same holds for read and write.
        std::function<void (ValueTreeWrapper&)> reset;
        // Reads the typed cached value and converts it to a var, instead of asking the node. A
        // default that exists only in the wrapper is therefore visible here while the node has no
        // such property.
        std::function<juce::var (ValueTreeWrapper&)> read;
        // Converts the var to the member's type and assigns it to the cached value, so the wrapper
        // itself carries the write to the node through the undo manager it was built with.
        std::function<void (ValueTreeWrapper&, const juce::var&)> write;
        // What read must return while the node lacks the property, and again after a reset for the
        // rows marked cleared.
        juce::var defaultValue;
        // Must differ from the default. With equal values the reset test could not tell a cleared
        // property from a kept one.
        juce::var otherValue;
        // True for the few rows whose value outlives a reset: uiWidth set to 1500 stays 1500,
        // where a cleared row such as tempo goes from 98.5 back to 120.
        bool keptByReset;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // PropertyCase. Without it a failing case would be printed as raw bytes instead of a name such
    // as HostState::tempo.
    void PrintTo (const PropertyCase& c, std::ostream* os)
    {
        *os << c.wrapper << "::" << c.property.toString();
    }

    // Unscoped, so that a row can end in the bare word cleared or kept; the macro turns it into
    // keptByReset by comparing it with kept.
    enum ResetRule
    {
        cleared,
        kept
    };

// Reads and writes go through the wrapper's own typed cached value.
#define VEXA_PROPERTY(Wrapper, member, defaultValue, otherValue, rule)                                              \
    PropertyCase                                                                                                     \
    {                                                                                                                \
        #Wrapper, #member,                                                                                           \
            [] (juce::ValueTree n, juce::UndoManager* u, const ModelServices& s) -> std::unique_ptr<ValueTreeWrapper> { \
                if constexpr (std::is_constructible_v<Wrapper, juce::ValueTree, juce::UndoManager*, const ModelServices&>) \
                    return std::make_unique<Wrapper> (std::move (n), u, s);                                          \
                else                                                                                                 \
                    return std::make_unique<Wrapper> (std::move (n), u);                                             \
            },                                                                                                       \
            [] (ValueTreeWrapper& w) { resetWrapper (static_cast<Wrapper&> (w)); },                                  \
            [] (ValueTreeWrapper& w) {                                                                               \
                auto& cached = static_cast<Wrapper&> (w).member;                                                     \
                return juce::VariantConverter<std::decay_t<decltype (cached.get())>>::toVar (cached.get());          \
            },                                                                                                       \
            [] (ValueTreeWrapper& w, const juce::var& v) {                                                           \
                auto& cached = static_cast<Wrapper&> (w).member;                                                     \
                cached = juce::VariantConverter<std::decay_t<decltype (cached.get())>>::fromVar (v);                 \
            },                                                                                                       \
            juce::var (defaultValue), juce::var (otherValue), (rule) == kept                                         \
    }

    std::vector<PropertyCase> allProperties()
    {
        // Differs from machine to machine, so the expected default of lastChosenDirectory is
        // worked out at run time.
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

        // The 64-bit rows use 5000000000, which does not fit in 32 bits, so a value narrowed on
        // its way through the wrapper would read back wrong. The fractional values, such as 0.125
        // or 98.5, are exact in binary, so they can be compared for equality even after passing
        // through a float.
        return {
            VEXA_PROPERTY (LayoutState, showSampleInfo, false, true, cleared),
            VEXA_PROPERTY (LayoutState, leftPanelOpen, true, false, cleared),
            VEXA_PROPERTY (LayoutState, uiWidth, 1110, 1500, kept),
            VEXA_PROPERTY (LayoutState, uiHeight, 648, 700, kept),
            VEXA_PROPERTY (LayoutState, leftPanelContent, "TagsView", "SettingsView", cleared),
            VEXA_PROPERTY (LayoutState, tagPanelContent, 0, 5, cleared),
            VEXA_PROPERTY (LayoutState, updateAvailable, false, true, cleared),
            VEXA_PROPERTY (LayoutState, newContentAvailable, false, true, cleared),
            VEXA_PROPERTY (LayoutState, helpParameter, "", "Sample Gain", kept),
            VEXA_PROPERTY (LayoutState, helpText, "", "Increase or decrease sample gain.", cleared),
            VEXA_PROPERTY (LayoutState, showDiagnostic, false, true, cleared),
            VEXA_PROPERTY (LayoutState, nameColumnWidth, 300, 420, cleared),
            VEXA_PROPERTY (LayoutState, librarySortField, 0, 2, cleared),
            VEXA_PROPERTY (LayoutState, librarySortForwards, true, false, cleared),
            VEXA_PROPERTY (LayoutState, packSortField, 0, 1, cleared),
            VEXA_PROPERTY (LayoutState, packSortForwards, true, false, cleared),
            VEXA_PROPERTY (LayoutState, sampleRow, -1, 12, cleared),
            VEXA_PROPERTY (LayoutState, firstVisibleRowInSampleList, 0, 40, cleared),
            VEXA_PROPERTY (LayoutState, lastChosenDirectory, home, "/srv/samples", cleared),
            VEXA_PROPERTY (LayoutState, openAtoZTags, "ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789", "ABC", cleared),
            VEXA_PROPERTY (LayoutState, settingsOrHelp, true, false, cleared),
            VEXA_PROPERTY (LayoutState, showCurrentDownloadsWindow, false, true, cleared),
            VEXA_PROPERTY (LayoutState, currentDownloadsWindowState, "", "10 10 300 200", cleared),
            VEXA_PROPERTY (LayoutState, showHelpWindow, false, true, cleared),
            VEXA_PROPERTY (LayoutState, helpWindowState, "", "1 2 3 4", cleared),
            VEXA_PROPERTY (LayoutState, visibleColumns, 240, 1024, cleared),
            VEXA_PROPERTY (LayoutState, showProductInfo, false, true, cleared),
            VEXA_PROPERTY (LayoutState, selectedProductId, (juce::int64) 0, (juce::int64) 5000000000, cleared),
            VEXA_PROPERTY (LayoutState, showCoverView, true, false, cleared),
            VEXA_PROPERTY (LayoutState, sampleInfoAreaSize, 2, 0, cleared),
            VEXA_PROPERTY (LayoutState, waveformViewStart, 0.0, 0.25, cleared),
            VEXA_PROPERTY (LayoutState, waveformViewEnd, 1.0, 0.75, cleared),
            VEXA_PROPERTY (LayoutState, visibleBottomPanel, 0, 2, cleared),

            VEXA_PROPERTY (SearchFilterState, tagList, "", "12|40", cleared),
            VEXA_PROPERTY (SearchFilterState, searchText, "", "kick", cleared),
            VEXA_PROPERTY (SearchFilterState, onlyShowFavouriteSounds, false, true, cleared),
            VEXA_PROPERTY (SearchFilterState, showLoops, 0, 2, cleared),
            VEXA_PROPERTY (SearchFilterState, anyFavouritesInLibrary, false, true, cleared),
            VEXA_PROPERTY (SearchFilterState, favouriteCount, 0, 3, cleared),
            VEXA_PROPERTY (SearchFilterState, sortAscending, true, false, cleared),
            VEXA_PROPERTY (SearchFilterState, sortColumn, 8, 64, cleared),
            VEXA_PROPERTY (SearchFilterState, onlyShowMultiselected, false, true, cleared),
            VEXA_PROPERTY (SearchFilterState, searchMode, false, true, cleared),
            VEXA_PROPERTY (SearchFilterState, textTagList, "", "kick*dry", cleared),
            VEXA_PROPERTY (SearchFilterState, keys, "", "5,17", cleared),
            VEXA_PROPERTY (SearchFilterState, selectedSavedSearch, -1, 4, cleared),
            VEXA_PROPERTY (SearchFilterState, showRecentFiles, false, true, cleared),
            VEXA_PROPERTY (SearchFilterState, hideDuplicates, false, true, cleared),
            VEXA_PROPERTY (SearchFilterState, onlyShowNotDownloaded, false, true, cleared),

            VEXA_PROPERTY (SelectedSampleState, tagList, "", "12", cleared),
            VEXA_PROPERTY (SelectedSampleState, samplePath, "", "/srv/samples/kick.wav", cleared),
            VEXA_PROPERTY (SelectedSampleState, sampleId, -1, 7, cleared),
            VEXA_PROPERTY (SelectedSampleState, sampleSource, -1, 3, cleared),
            VEXA_PROPERTY (SelectedSampleState, favourite, false, true, cleared),
            VEXA_PROPERTY (SelectedSampleState, loop, false, true, cleared),
            VEXA_PROPERTY (SelectedSampleState, sampleLength, 0, 1500, cleared),
            VEXA_PROPERTY (SelectedSampleState, startPoint, 0.0, 0.25, cleared),
            VEXA_PROPERTY (SelectedSampleState, endPoint, 1.0, 0.75, cleared),
            VEXA_PROPERTY (SelectedSampleState, endMarkerEnabled, true, false, cleared),
            VEXA_PROPERTY (SelectedSampleState, loopStart, 0.0, 0.125, cleared),
            VEXA_PROPERTY (SelectedSampleState, loopEnd, 1.0, 0.5, cleared),
            VEXA_PROPERTY (SelectedSampleState, isStateOnly, true, false, kept),
            VEXA_PROPERTY (SelectedSampleState, playbackMode, 0, 3, cleared),
            VEXA_PROPERTY (SelectedSampleState, sampleBPM, 0.0, 124.0, cleared),
            VEXA_PROPERTY (SelectedSampleState, sampleKey, 0, 36, cleared),
            VEXA_PROPERTY (SelectedSampleState, sampleFileSize, (juce::int64) 0, (juce::int64) 5000000000, cleared),
            VEXA_PROPERTY (SelectedSampleState, samplePeakLevel, 1.0, 0.5, cleared),
            VEXA_PROPERTY (SelectedSampleState, snapSetting, 0, 16, cleared),
            VEXA_PROPERTY (SelectedSampleState, sampleStatus, 0, 5, cleared),
            VEXA_PROPERTY (SelectedSampleState, previewPath, "", "/srv/previews/a.ogg", cleared),

            VEXA_PROPERTY (HostState, tempo, 120.0, 98.5, cleared),
            VEXA_PROPERTY (HostState, useLink, false, true, cleared),
            VEXA_PROPERTY (HostState, tripletQuantise, false, true, cleared),
            VEXA_PROPERTY (HostState, dottedQuantise, false, true, cleared),
            VEXA_PROPERTY (HostState, launchQuantise, 4.0, 1.0, cleared),
            VEXA_PROPERTY (HostState, gateOrWaitForQuantise, false, true, cleared),
            VEXA_PROPERTY (HostState, retriggerEveryLaunchQuantum, false, true, cleared),

            VEXA_PROPERTY (MidiState, midiReceived, false, true, cleared),

            VEXA_PROPERTY (DragOptionState, dragOption, "DRAG_DEPRECATED", "DRAG_TRIMMED", kept),
            VEXA_PROPERTY (DragOptionState, dragOptions, 0, 1, cleared),
            VEXA_PROPERTY (DragOptionState, DRAG_RAW, false, true, cleared),

            VEXA_PROPERTY (AudioFiltersState, lowPassRes, 1.0, 2.5, cleared),
            VEXA_PROPERTY (AudioFiltersState, lowPassSlope, false, true, cleared),
            VEXA_PROPERTY (AudioFiltersState, highPassRes, 1.0, 0.5, cleared),
            VEXA_PROPERTY (AudioFiltersState, highPassSlope, false, true, cleared),

            VEXA_PROPERTY (SamplerState, midiPlaybackMode, "MIDI_MODE_LOOP", "MIDI_MODE_FULL", cleared),
            VEXA_PROPERTY (SamplerState, useTargetKey, false, true, cleared),
            VEXA_PROPERTY (SamplerState, targetKey, 0, 5, cleared),
            VEXA_PROPERTY (SamplerState, transposeAmount, 0.0, -1.25, cleared),
            VEXA_PROPERTY (SamplerState, stretchMode, true, false, cleared),
            VEXA_PROPERTY (SamplerState, useRMSMetering, false, true, cleared),
            VEXA_PROPERTY (SamplerState, useNormalise, false, true, cleared),
            VEXA_PROPERTY (SamplerState, normaliseLevel, -4.0, -1.0, cleared),

            VEXA_PROPERTY (TimestretcherState, stretchPhase, 0, 0x2000, cleared),
            VEXA_PROPERTY (TimestretcherState, stretchFormant, 0, 0x1000000, cleared),
            VEXA_PROPERTY (TimestretcherState, stretchTransient, 0, 0x200, cleared),
            VEXA_PROPERTY (TimestretcherState, stretchDetector, 0, 0x400, cleared),
            VEXA_PROPERTY (TimestretcherState, stretchPitch, 0, 0x4000000, cleared),
            VEXA_PROPERTY (TimestretcherState, stretchPreset, 0, 2, cleared),
            VEXA_PROPERTY (TimestretcherState, stretchEnabled, true, false, cleared),
        };
    }

#undef VEXA_PROPERTY

    // Builds a fresh node, undo manager and wrapper for each row and test. The order of the
    // members matters: the wrapper is made from the three before it and, being destroyed in
    // reverse order, goes away before the undo manager it points to.
    struct StateWrapperProperty : ::testing::TestWithParam<PropertyCase>
    {
        test::ModelServicesForTests services;
        juce::UndoManager undoManager;
        // A ValueTree is a handle to shared data, so the copy given to the wrapper and this one
        // see the same properties. The tests rely on that to check the node behind the wrapper's
        // back.
        juce::ValueTree node { "NODE" };
        // Calls GetParam directly because c is declared below and is not yet bound when this
        // initialiser runs.
        std::unique_ptr<ValueTreeWrapper> wrapper = GetParam().make (node, &undoManager, services.get());
        const PropertyCase& c = GetParam();
    };
}

TEST_P (StateWrapperProperty, ReadsItsDefaultWhileAbsent)
{
    // Building the wrapper must not write its defaults into the node, or saved state would fill up
    // with values nobody chose.
    EXPECT_FALSE (node.hasProperty (c.property));
    EXPECT_EQ (c.read (*wrapper), c.defaultValue);
}

TEST_P (StateWrapperProperty, AWriteReachesTheNodeThroughTheUndoManagerAndIsAnnounced)
{
    test::ChangeCounter changes { *wrapper };
    // Limits the undo below to the one write that follows.
    undoManager.beginNewTransaction();

    c.write (*wrapper, c.otherValue);

    // Looks at the node and then at the wrapper, so a write that reached only the cached value
    // would fail here.
    EXPECT_EQ (node.getProperty (c.property), c.otherValue);
    EXPECT_EQ (c.read (*wrapper), c.otherValue);
    EXPECT_EQ (changes.settle(), 1);

    // The property was absent before the write, so undoing it removes the property altogether; the
    // default then comes from the wrapper again and is not a stored value.
    undoManager.undo();
    EXPECT_FALSE (node.hasProperty (c.property));
    EXPECT_EQ (c.read (*wrapper), c.defaultValue);
}

// Covers writes that repeat the current value, as a control does when it sends its state again:
// they must neither notify listeners nor add an undo step.
TEST_P (StateWrapperProperty, WritingTheHeldValueAgainDoesNothing)
{
    c.write (*wrapper, c.otherValue);
    test::ChangeCounter changes { *wrapper };
    // Drops the step left by the first write, so that canUndo afterwards speaks only for the
    // repeated one.
    undoManager.clearUndoHistory();

    c.write (*wrapper, c.otherValue);

    EXPECT_EQ (changes.settle(), 0);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_P (StateWrapperProperty, ResetKeepsOnlyWhatTheWrapperKeeps)
{
    c.write (*wrapper, c.otherValue);
    // Keeps the reset apart from the write before it. In one transaction, the undo at the end
    // would take back both and read the default instead of otherValue.
    undoManager.beginNewTransaction();

    c.reset (*wrapper);

    // For tempo, 98.5 was written and 120 is expected; for uiHeight, 700 was written and 700 is
    // expected.
    EXPECT_EQ (c.read (*wrapper), c.keptByReset ? c.otherValue : c.defaultValue);

    // Kept rows stop here. If a reset had nothing to change, its transaction would be empty and
    // the undo would reach back to the write itself, which says nothing about the reset.
    if (! c.keptByReset)
    {
        undoManager.undo();
        EXPECT_EQ (c.read (*wrapper), c.otherValue) << "the reset goes through the undo manager";
    }
}

// Names each case after its row, for example LayoutState_uiWidth. GoogleTest wants these names
// unique and made of letters, digits and underscores; the wrapper's name is needed because tagList
// appears under both SearchFilterState and SelectedSampleState.
INSTANTIATE_TEST_SUITE_P (EveryWrapper, StateWrapperProperty, ::testing::ValuesIn (allProperties()),
                          [] (const ::testing::TestParamInfo<PropertyCase>& info)
                          { return info.param.wrapper + "_" + info.param.property.toString().toStdString(); });

} // namespace vexa
