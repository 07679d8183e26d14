/*
 * These tests pin down the menus built by Menus: their texts, item ids, ticks and enabled states,
 * and the way back from a chosen id to a value. A menu is flattened into lines of text by
 * describe, and ticked keeps only the lines with a tick, so most checks compare short lists of
 * strings. The id arithmetic matters because the functions that take a chosen id rely on it.
 */
#include "controller/Menus.h"
#include "state/LayoutState.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // "text id [ticked] [disabled]" for every item, submenus indented.
    std::vector<std::string> describe (const juce::PopupMenu& menu, const std::string& indent = {})
    {
        std::vector<std::string> lines;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            auto line = indent + item.text.toStdString();

            if (item.subMenu == nullptr)
                line += " " + std::to_string (item.itemID);

            if (item.isTicked)
                line += " ticked";

            if (! item.isEnabled)
                line += " disabled";

            lines.push_back (line);

            if (item.subMenu != nullptr)
                for (auto& sub : describe (*item.subMenu, indent + "  "))
                    lines.push_back (sub);
        }

        return lines;
    }

    // The indent is stripped, so a ticked heading and its ticked entry appear side by side, for
    // example "Major ticked" and "B 1035 ticked".
    std::vector<std::string> ticked (const juce::PopupMenu& menu)
    {
        std::vector<std::string> result;

        for (auto& line : describe (menu))
            if (line.find (" ticked") != std::string::npos)
                result.push_back (line.substr (line.find_first_not_of (' ')));

        return result;
    }

    using Lines = std::vector<std::string>;
}

TEST (Menus, KeyMenuTicksTheCurrentKeyAndItsMode)
{
    // An entry's id is the base plus the key number, and 0 is no key. Each note takes three
    // numbers, for root, major and minor: C has 1, 2, 3 and C# has 4, 5, 6. Key 35 is 3 * 11 + 2,
    // so it is B in major, with id 1035.
    EXPECT_EQ (ticked (Menus::createKeyMenu (0, nullptr, 1000)), Lines { "No key 1000 ticked" });
    EXPECT_EQ (ticked (Menus::createKeyMenu (35, nullptr, 1000)), (Lines { "Major ticked", "B 1035 ticked" }));
    EXPECT_EQ (ticked (Menus::createKeyMenu (1, nullptr, 500)), (Lines { "Root ticked", "C 501 ticked" }));

    const auto lines = describe (Menus::createKeyMenu (3, nullptr, 1000));
    // Three headings with twelve notes each make 39 lines, followed by "No key" and "Reset key".
    // The Minor heading is therefore at 2 * 13 = 26, and the reset id is the base minus one.
    ASSERT_EQ (lines.size(), 41u);
    EXPECT_EQ (lines[0], "Root");
    EXPECT_EQ (lines[1], "  C 1001");
    EXPECT_EQ (lines[2], "  C# 1004");
    EXPECT_EQ (lines[12], "  B 1034");
    EXPECT_EQ (lines[26], "Minor ticked");
    EXPECT_EQ (lines[27], "  C 1003 ticked");
    EXPECT_EQ (lines[39], "No key 1000");
    EXPECT_EQ (lines[40], "Reset key 999");

    // Key 36 is 3 * 11 + 3, so it belongs to mode 3; key 0 belongs to no mode.
    EXPECT_TRUE (Menus::keyIsInMode (36, 3));
    EXPECT_FALSE (Menus::keyIsInMode (36, 2));
    EXPECT_FALSE (Menus::keyIsInMode (0, 1));
}

TEST (Menus, KeyFilterEnablesTheKeysOfTheResultAndTicksTheChosenOnes)
{
    // 1002 selects the major keys, 1005 is the chosen C#, and 2 and 5 are the keys found in the
    // result. D major is key 8, which is not among them, so its entry is disabled.
    const auto lines = describe (Menus::createKeyFilterNoteMenu (1002, { 1005 }, { 2, 5 }));
    ASSERT_EQ (lines.size(), 12u);
    EXPECT_EQ (lines[0], "C 1002");
    EXPECT_EQ (lines[1], "C# 1005 ticked");
    EXPECT_EQ (lines[2], "D 1008 disabled");

    // This function takes a set of menu ids, while keySetHasModeFromMenuId below takes plain key
    // numbers; both compare them with the menu id of a mode.
    EXPECT_TRUE (Menus::keySetIntersectsMode ({ 1035 }, 1002));
    EXPECT_FALSE (Menus::keySetIntersectsMode ({ 1035 }, 1003));
    EXPECT_TRUE (Menus::keySetHasModeFromMenuId ({ 36 }, 1003));
    EXPECT_FALSE (Menus::keySetHasModeFromMenuId ({ 36 }, 1001));
}

TEST (Menus, QuantiseMenuTicksOnlyTheKindAndLengthInUseAndMapsIdsBack)
{
    const std::vector<HostState::LaunchQuantiseOption> options { { 4.0f, "1 Bar" }, { 1.0f, "1/4" }, { 0.5f, "1/8" } };

    // The braces hold dotted, triplet and beats. Ids are 100, 200 or 300 for straight, dotted or
    // triplet, plus the option's index: 1/4 is at index 1, so dotted it is 201.
    EXPECT_EQ (ticked (Menus::createQuantizeMenu (options, { true, false, 1.0f })), (Lines { "Dotted ticked", "1/4 201 ticked" }));
    EXPECT_EQ (ticked (Menus::createQuantizeMenu (options, { false, false, -1.0f })), Lines { "Sample Length 1 ticked" });
    EXPECT_EQ (ticked (Menus::createQuantizeMenu (options, { false, false, 0.0f })), Lines { "None 2 ticked" });
    EXPECT_EQ (ticked (Menus::createQuantizeMenu (options, { false, false, 4.0f })), (Lines { "Straight ticked", "1 Bar 100 ticked" }));

    struct Case { int id; bool dotted, triplet; float beats; };
    // Id 301 gives triplet and index 1, which is 1 beat. Id 0 matches no entry and returns the
    // current value passed in, dotted with 2 beats, although no option has that length.
    const Case cases[] { { 1, false, false, -1.0f }, { 2, false, false, 0.0f }, { 102, false, false, 0.5f },
                         { 200, true, false, 4.0f }, { 301, false, true, 1.0f }, { 0, true, false, 2.0f } };

    for (const auto& c : cases)
    {
        const auto value = Menus::launchQuantiseFromMenuId (c.id, options, { true, false, 2.0f });
        EXPECT_EQ (value.dotted, c.dotted) << c.id;
        EXPECT_EQ (value.triplet, c.triplet) << c.id;
        EXPECT_EQ (value.beats, c.beats) << c.id;
    }
}

TEST (Menus, SnapMenuHasItsFixedIdsAndTicksTheDivisionInUse)
{
    // The argument is the offset from 3000, so 9 ticks 3009 along with both headings above it, and
    // 0 ticks Off.
    const auto lines = describe (Menus::createSnapMenu (9));
    const Lines expected {
        "Off 3000", "Snap to zero crossing 3001", "Snap to note division ticked",
        "  Straight", "    1/1 3002", "    1/2 3003", "    1/4 3004", "    1/8 3005", "    1/16 3006",
        "  Triplet ticked", "    1/1T 3007", "    1/2T 3008", "    1/4T 3009 ticked", "    1/8T 3010", "    1/16T 3011",
        "  Dotted", "    1/1D 3012", "    1/2D 3013", "    1/4D 3014", "    1/8D 3015", "    1/16D 3016",
    };
    EXPECT_EQ (lines, expected);
    EXPECT_EQ (ticked (Menus::createSnapMenu (0)), Lines { "Off 3000 ticked" });
}

TEST (Menus, DragModeAndColumnMenus)
{
    EXPECT_EQ (describe (Menus::createDragModeMenu (true)), (Lines { "Raw 1021 ticked", "Processed 1022" }));
    EXPECT_EQ (describe (Menus::createDragModeMenu (false)), (Lines { "Raw 1021", "Processed 1022 ticked" }));

    juce::ValueTree node (LayoutState::Ids::LAYOUT);
    LayoutState layout (node, nullptr);
    // 16 is the bit of Type and 128 the bit of Tags, so these two are ticked.
    layout.visibleColumns = 16 | 128;
    EXPECT_EQ (describe (Menus::createColumnsMenu (layout)),
               (Lines { "Type 2000 ticked", "BPM 2001", "Key 2002", "Length 2004", "File size 2005", "Date added 2006", "Tags 2003 ticked" }));

    // Indexed by id - 2000. The bits do not rise with the ids: 2001 is 64 and 2002 is 32.
    const int expectedBits[] { 16, 64, 32, 128, 256, 512, 1024 };

    for (int id = 2000; id <= 2006; ++id)
    {
        const int before = layout.visibleColumns.get();
        Menus::toggleVisibleColumn (id, layout);
        // One bit is flipped and then flipped back. For id 2001 the mask goes from 144 to 144 ^ 64
        // = 208 and returns to 144.
        EXPECT_EQ (layout.visibleColumns.get(), before ^ expectedBits[id - 2000]) << id;
        Menus::toggleVisibleColumn (id, layout);
        EXPECT_EQ (layout.visibleColumns.get(), before) << id;
    }

    // An id past the last column must leave the mask alone.
    Menus::toggleVisibleColumn (2007, layout);
    EXPECT_EQ (layout.visibleColumns.get(), 16 | 128);
}

} // namespace vexa
