/*
 * Builds popup menus ticked from the current state and turns chosen ids back into state. Ids for
 * keys, quantise values and snap settings are offsets from a base id, so decoding is a subtraction
 * or a walk over the same steps. No menu is remembered between calls: a chosen quantise id has to
 * be decoded with the options its menu was built from. The column menu and its toggle share one
 * table of ids and mask bits.
 */
#include "controller/Menus.h"

#include "state/LayoutState.h"

namespace vexa
{

namespace
{
    // Modes start at 1, which leaves key 0 free for no key; the key indices then run from 1 to 36.
    constexpr int rootMode = 1;
    constexpr int majorMode = 2;
    constexpr int minorMode = 3;
    constexpr int keysPerMode = 12;
    constexpr int modeCount = 3;

    // bit is the column's flag in LayoutState::visibleColumns. Each is a separate power of two, so
    // one column can flip without touching another.
    struct Column
    {
        int id;
        const char* text;
        int bit;
    };

    // In menu order.
    constexpr Column columns[] {
        { 2000, "Type", 16 },
        { 2001, "BPM", 64 },
        { 2002, "Key", 32 },
        { 2004, "Length", 256 },
        { 2005, "File size", 512 },
        { 2006, "Date added", 1024 },
        { 2003, "Tags", 128 },
    };

    // Beats of 0 (None) and -1 (Sample Length) fail all three tests, so neither ticks a submenu.
    bool isStraight (const HostState::LaunchQuantise& value) { return ! value.dotted && ! value.triplet && value.beats > 0.0f; }
    bool isDotted (const HostState::LaunchQuantise& value) { return value.dotted && value.beats > 0.0f; }
    bool isTriplet (const HostState::LaunchQuantise& value) { return value.triplet && value.beats > 0.0f; }
}

const juce::StringArray& Menus::pitchClassNames()
{
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

//==============================================================================
juce::PopupMenu Menus::createKeyMenu (int currentKey, juce::LookAndFeel* lookAndFeel, int baseId)
{
    juce::PopupMenu menu;

    if (lookAndFeel != nullptr)
        menu.setLookAndFeel (lookAndFeel);

    // Key 5 is 2 + 3 x 1: C# in the Major submenu gets baseId + 5, equal to tickedId, and the
    // submenu is ticked too. Key 0 matches no note and ticks "No key" instead.
    const auto tickedId = baseId + currentKey;
    menu.addSubMenu ("Root", createKeyNoteMenu (baseId + rootMode, tickedId), true, nullptr, keyIsInMode (currentKey, rootMode));
    menu.addSubMenu ("Major", createKeyNoteMenu (baseId + majorMode, tickedId), true, nullptr, keyIsInMode (currentKey, majorMode));
    menu.addSubMenu ("Minor", createKeyNoteMenu (baseId + minorMode, tickedId), true, nullptr, keyIsInMode (currentKey, minorMode));
    menu.addItem (baseId, "No key", true, currentKey == 0);
    // One below the base is outside the key range, so a reset can be told from a key. baseId must
    // not be 1, as a popup menu returns 0 when dismissed.
    menu.addItem (baseId - 1, "Reset key", true, false);
    return menu;
}

juce::PopupMenu Menus::createKeyNoteMenu (int firstId, int tickedId)
{
    juce::PopupMenu menu;

    for (int n = 0; n < keysPerMode; ++n)
    {
        const auto id = firstId + modeCount * n;
        menu.addItem (id, pitchClassNames()[n], true, id == tickedId);
    }

    return menu;
}

// Tries the mode's twelve indices, so 0, negative values and anything above 36 belong to no mode.
// Mode 2 covers 2, 5, 8 and so on up to 35.
bool Menus::keyIsInMode (int key, int mode)
{
    for (int n = 0; n < keysPerMode; ++n)
        if (key == mode + modeCount * n)
            return true;

    return false;
}

//==============================================================================
juce::PopupMenu Menus::createKeyFilterNoteMenu (int baseId, const std::set<int>& selectedIds, const std::set<int>& availableKeys)
{
    juce::PopupMenu menu;

    for (int n = 0; n < keysPerMode; ++n)
    {
        // selectedIds holds menu ids but availableKeys holds bare key indices, hence the
        // subtraction. With baseId 1002 and n = 1, id 1005 is ticked if selectedIds has 1005 and
        // enabled if availableKeys has 5.
        const auto id = baseId + modeCount * n;
        menu.addItem (id, pitchClassNames()[n], availableKeys.count (id - keyFilterBaseId) != 0, selectedIds.count (id) != 0);
    }

    return menu;
}

bool Menus::keySetIntersectsMode (const std::set<int>& ids, int baseId)
{
    for (int n = 0; n < keysPerMode; ++n)
        if (ids.count (baseId + modeCount * n) != 0)
            return true;

    return false;
}

// Takes bare key indices, where keySetIntersectsMode takes menu ids: baseId 1003 is brought down
// to 3, then 3, 6, 9 up to 36 are looked up.
bool Menus::keySetHasModeFromMenuId (const std::set<int>& keys, int baseId)
{
    for (int n = 0; n < keysPerMode; ++n)
        if (keys.count (baseId - keyFilterBaseId + modeCount * n) != 0)
            return true;

    return false;
}

//==============================================================================
juce::PopupMenu Menus::createQuantizeMenu (const std::vector<HostState::LaunchQuantiseOption>& options,
                                           const HostState::LaunchQuantise& current)
{
    // A submenu that doesn't match current gets null and ticks nothing. Otherwise a dotted value
    // of 1 beat would also tick a 1-beat entry under Straight, as createValueMenu compares beats
    // alone.
    juce::PopupMenu menu;
    menu.addSubMenu ("Straight", createValueMenu (straightQuantiseBaseId, options, isStraight (current) ? &current : nullptr),
                     true, nullptr, isStraight (current));
    menu.addSubMenu ("Dotted", createValueMenu (dottedQuantiseBaseId, options, isDotted (current) ? &current : nullptr),
                     true, nullptr, isDotted (current));
    menu.addSubMenu ("Triplet", createValueMenu (tripletQuantiseBaseId, options, isTriplet (current) ? &current : nullptr),
                     true, nullptr, isTriplet (current));
    menu.addItem (sampleLengthQuantiseId, "Sample Length", true, (current.beats == -1.0f));
    menu.addItem (noQuantiseId, "None", true, (current.beats == 0.0f));
    return menu;
}

// The id carries the position in options. The bases are 100 apart, so a list of more than 100
// entries would run into the next kind's ids.
juce::PopupMenu Menus::createValueMenu (int firstId, const std::vector<HostState::LaunchQuantiseOption>& options,
                                        const HostState::LaunchQuantise* current)
{
    juce::PopupMenu menu;

    for (size_t i = 0; i < options.size(); ++i)
        menu.addItem (firstId + (int) i, options[i].label, true,
                      current != nullptr && (options[i].beats == current->beats));

    return menu;
}

HostState::LaunchQuantise Menus::launchQuantiseFromMenuId (int chosenId, const std::vector<HostState::LaunchQuantiseOption>& options,
                                                           const HostState::LaunchQuantise& current)
{
    // An index past the end of options gives 0 beats, the value None uses, instead of a read
    // outside the vector.
    const auto option = [&options] (int index) -> float
    {
        return juce::isPositiveAndBelow (index, (int) options.size()) ? options[(size_t) index].beats : 0.0f;
    };

    if (chosenId == sampleLengthQuantiseId)
        return { false, false, -1.0f };

    if (chosenId == noQuantiseId)
        return { false, false, 0.0f };

    if (chosenId >= straightQuantiseBaseId && chosenId < dottedQuantiseBaseId)
        return { false, false, option (chosenId - straightQuantiseBaseId) };

    // Id 203 has offset 3 and gives a dotted value with options[3].beats.
    if (chosenId >= dottedQuantiseBaseId && chosenId < tripletQuantiseBaseId)
        return { true, false, option (chosenId - dottedQuantiseBaseId) };

    if (chosenId >= tripletQuantiseBaseId && chosenId < tripletQuantiseBaseId + 100)
        return { false, true, option (chosenId - tripletQuantiseBaseId) };

    // Reached with 0, from a dismissed menu, and with ids outside the ranges above: the setting
    // stays as it was.
    return current;
}

//==============================================================================
juce::PopupMenu Menus::createSnapMenu (int currentSetting)
{
    // 1/8 triplet is setting 7 + 3 = 10, so its id is 3010. The three groups fill 2 to 16 without
    // gaps, and 1/16D ends them at lastSnapId.
    const auto addDivisions = [currentSetting] (juce::PopupMenu& menu, int firstSetting, const char* suffix)
    {
        const char* const divisions[] { "1/1", "1/2", "1/4", "1/8", "1/16" };

        for (int i = 0; i < 5; ++i)
            menu.addItem (snapBaseId + firstSetting + i, juce::String (divisions[i]) + suffix, true, currentSetting == firstSetting + i);
    };

    juce::PopupMenu straight, triplet, dotted, division;
    addDivisions (straight, 2, "");
    addDivisions (triplet, 7, "T");
    addDivisions (dotted, 12, "D");
    division.addSubMenu ("Straight", straight, true, nullptr, currentSetting >= 2 && currentSetting <= 6);
    division.addSubMenu ("Triplet", triplet, true, nullptr, currentSetting >= 7 && currentSetting <= 11);
    division.addSubMenu ("Dotted", dotted, true, nullptr, currentSetting >= 12 && currentSetting <= 16);

    juce::PopupMenu menu;
    menu.addItem (snapBaseId, "Off", true, currentSetting == 0);
    menu.addItem (snapBaseId + 1, "Snap to zero crossing", true, currentSetting == 1);
    menu.addSubMenu ("Snap to note division", division, true, nullptr, currentSetting >= 2);
    return menu;
}

juce::PopupMenu Menus::createDragModeMenu (bool dragRaw)
{
    juce::PopupMenu menu;
    menu.addItem (dragRawId, "Raw", true, dragRaw);
    menu.addItem (dragProcessedId, "Processed", true, ! dragRaw);
    return menu;
}

//==============================================================================
juce::PopupMenu Menus::createColumnsMenu (const LayoutState& layout)
{
    juce::PopupMenu menu;
    const int visible = layout.visibleColumns.get();

    for (const auto& column : columns)
        menu.addItem (column.id, column.text, true, (visible & column.bit) != 0);

    return menu;
}

int Menus::columnBitForId (int columnId)
{
    for (const auto& column : columns)
        if (column.id == columnId)
            return column.bit;

    return 0;
}

void Menus::toggleVisibleColumn (int chosenId, LayoutState& layout)
{
    // Exclusive or flips one column: a mask of 96 (BPM and Key) with Key's 32 gives 64, and
    // choosing Key again gives 96. An id missing from the table yields 0 and skips the write.
    if (const auto bit = columnBitForId (chosenId))
        layout.visibleColumns = layout.visibleColumns.get() ^ bit;
}

} // namespace vexa
