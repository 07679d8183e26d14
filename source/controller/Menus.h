#pragma once

#include "state/HostState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <vector>

namespace vexa
{

class LayoutState;

// The popup menus the views share, so that every view shows the same items
// under the same ids; each view maps a chosen id back to its action. The ids
// are part of the interface. Message thread.
struct Menus
{
    // Keys: index = mode + 3 x pitch class (mode 1 root, 2 major, 3 minor), 0 none.
    static juce::PopupMenu createKeyMenu (int currentKey, juce::LookAndFeel* lookAndFeel, int baseId);
    static juce::PopupMenu createKeyNoteMenu (int firstId, int tickedId);
    static bool keyIsInMode (int key, int mode);

    // The key filter: ids are keyFilterBaseId + key index.
    static juce::PopupMenu createKeyFilterNoteMenu (int baseId, const std::set<int>& selectedIds, const std::set<int>& availableKeys);
    static bool keySetIntersectsMode (const std::set<int>& ids, int baseId);
    static bool keySetHasModeFromMenuId (const std::set<int>& keys, int baseId);

    // Launch quantise.
    static juce::PopupMenu createQuantizeMenu (const std::vector<HostState::LaunchQuantiseOption>& options,
                                               const HostState::LaunchQuantise& current);
    static juce::PopupMenu createValueMenu (int firstId, const std::vector<HostState::LaunchQuantiseOption>& options,
                                            const HostState::LaunchQuantise* current);
    static HostState::LaunchQuantise launchQuantiseFromMenuId (int chosenId, const std::vector<HostState::LaunchQuantiseOption>& options,
                                                               const HostState::LaunchQuantise& current);

    // Waveform snap: a chosen id means snap setting id - snapBaseId.
    static juce::PopupMenu createSnapMenu (int currentSetting);

    static juce::PopupMenu createDragModeMenu (bool dragRaw);

    // Sample list columns.
    static juce::PopupMenu createColumnsMenu (const LayoutState& layout);
    static void toggleVisibleColumn (int chosenId, LayoutState& layout);
    static int columnBitForId (int columnId);

    static constexpr int keyFilterBaseId = 1000;
    static constexpr int straightQuantiseBaseId = 100;
    static constexpr int dottedQuantiseBaseId = 200;
    static constexpr int tripletQuantiseBaseId = 300;
    static constexpr int sampleLengthQuantiseId = 1;
    static constexpr int noQuantiseId = 2;
    static constexpr int snapBaseId = 3000;
    static constexpr int lastSnapId = 3016;
    static constexpr int dragRawId = 1021;
    static constexpr int dragProcessedId = 1022;
    static constexpr int firstColumnId = 2000;
    static constexpr int lastColumnId = 2006;
    static constexpr int meterPeakId = 1000;
    static constexpr int meterRmsId = 1001;

    static const juce::StringArray& pitchClassNames();
};

} // namespace vexa
