/*
 * Runs the embedded SVG icons from their source to the screen: each must parse into a black
 * drawing, which a button or a caller can then recolour. The parsed icons live in an IconCache
 * that exists only while a SharedResourcePointer holds it, so the cache test controls its holders
 * by scope. Colours are checked by taking a component snapshot and passing it to inkOf, whose
 * result maps a colour to its count.
 */
#include "ui/kit/IconButton.h"
#include "ui/kit/IconCache.h"
#include "ui/kit/Icons.h"
#include "ui/kit/WarningIcon.h"

#include "ui/support/Ink.h"

#include <VexaBinaryData.h>
#include <gtest/gtest.h>

namespace vexa
{

using test::inkOf;

TEST (Icons, EveryIconIsASingleColourBlackDrawingAtItsViewBox)
{
    int icons = 0;
    for (int i = 0; i < VexaBinaryData::namedResourceListSize; ++i)
    {
        const juce::String resource (VexaBinaryData::namedResourceList[i]);
        if (! resource.endsWith ("_svg"))
            continue;
        ++icons;
        // The suffix is four characters long, so "tags_icn_svg" gives the name "tags_icn" that
        // Icons::create takes.
        const auto name = resource.dropLastCharacters (4);
        auto drawable = Icons::create (name);
        // A fatal check, as the next line dereferences the drawable.
        ASSERT_NE (drawable, nullptr) << name;
        const auto bounds = drawable->getDrawableBounds();
        EXPECT_GT (bounds.getWidth(), 0.0f) << name;

        const auto image = drawable->createComponentSnapshot (drawable->getLocalBounds(), false, 4.0f);
        const auto ink = inkOf (image);
        EXPECT_FALSE (ink.empty()) << name;
        for (const auto& [colour, count] : ink)
            EXPECT_EQ (colour, 0xff000000u) << name << " holds another colour";
    }
    // Without a lower bound the loop would pass even if no resource ended in "_svg".
    EXPECT_GE (icons, 45);
    EXPECT_FALSE (Icons::source ("_list_icn").isEmpty()) << "the list's heart";
    // An unknown name gives an empty drawable and not null, so callers can use the result without
    // a check.
    EXPECT_EQ (Icons::create ("no_such_icon")->getNumChildComponents(), 0);
}

// An editor holds the parsed icons; when the last holder goes, none stays
// behind in the process for the next instance's editor.
TEST (Icons, ParsedIconsAreSharedByTheirHoldersAndFreedWithTheLast)
{
    {
        // Both pointers refer to one shared object. Three creates with two names leave two
        // entries, seen alike through either pointer: the colour asked for does not add one.
        const juce::SharedResourcePointer<IconCache> editor, another;
        Icons::create ("warning_icn", juce::Colours::red);
        Icons::create ("warning_icn");
        Icons::create ("tags_icn");
        EXPECT_EQ (editor->numParsed(), 2u);
        EXPECT_EQ (another->numParsed(), 2u);
    }

    // Nobody holds the cache during this call, so it must leave nothing behind: the holder made
    // next starts at zero, and the count only rises with a create made while it is alive.
    Icons::create ("warning_icn");
    const juce::SharedResourcePointer<IconCache> next;
    EXPECT_EQ (next->numParsed(), 0u);
    EXPECT_GT (Icons::create ("warning_icn")->getNumChildComponents(), 0);
    EXPECT_EQ (next->numParsed(), 1u);
}

TEST (Icons, ButtonsRecolourTheirIconPerState)
{
    const struct
    {
        juce::Colour normal, over, on, overOn;
    } colours { juce::Colour (0xff525252), juce::Colour (0xffcccccc), juce::Colour (0xff014bff),
                juce::Colour (0xff1d68ff) };
    IconDescription description;
    description.name = "Tags";
    description.tooltip = "Show tags panel";
    description.switches = IconDescription::toggleImages;
    // Only the normal state gets a drawing. The other states differ just in their colour pair,
    // which replaces the first colour, black, by the second.
    description.svg[IconDescription::normal] = Icons::source ("tags_icn");
    const auto black = juce::Colours::black.getARGB();
    description.colours[IconDescription::normal] = { black, colours.normal.getARGB() };
    description.colours[IconDescription::over] = { black, colours.over.getARGB() };
    description.colours[IconDescription::on] = { black, colours.on.getARGB() };
    description.colours[IconDescription::overOn] = { black, colours.overOn.getARGB() };
    IconButton button (description);
    // Needed for the clicks at the end, where a left click has to flip the toggle state.
    button.setClickingTogglesState (true);
    button.setSize (32, 32);

    const struct
    {
        bool on;
        juce::Button::ButtonState state;
        juce::Colour expected;
    } cases[] = {
        { false, juce::Button::buttonNormal, colours.normal },
        { false, juce::Button::buttonOver, colours.over },
        { true, juce::Button::buttonNormal, colours.on },
        { true, juce::Button::buttonOver, colours.overOn },
    };
    for (const auto& c : cases)
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setState (c.state);
        const auto ink = inkOf (button.createComponentSnapshot (button.getLocalBounds()));
        ASSERT_FALSE (ink.empty());
        // Picks the colour with the highest count, not the highest key: the icon's fill has to
        // outnumber whatever else was drawn.
        EXPECT_EQ (ink.rbegin() == ink.rend() ? 0u : std::max_element (ink.begin(), ink.end(), [] (auto& a, auto& b)
                                                                       { return a.second < b.second; })
                                                         ->first,
                   c.expected.getARGB())
            << c.on << " " << (int) c.state;
        EXPECT_EQ (ink.count (0xff000000u), 0u) << "no black left";
    }

    // A right click neither toggles nor clicks.
    int clicks = 0;
    button.onClick = [&]
    { ++clicks; };
    // The last row left the button on. Starting from off makes a toggle by the right click
    // visible.
    button.setToggleState (false, juce::dontSendNotification);
    button.internalClickCallback (juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.getToggleState());
    button.internalClickCallback (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (button.getToggleState());
}

TEST (Icons, TheWarningSignIsRedOrangeOnItsOptionalBlackTriangle)
{
    WarningIcon icon;
    icon.setSize (19, 19);
    auto ink = inkOf (icon.createComponentSnapshot (icon.getLocalBounds()));
    // The subscript inserts a zero for a colour that is absent, so a sign that was not drawn fails
    // the comparison. That is also why ink is not const.
    EXPECT_GT (ink[WarningIcon::colour], 40);
    EXPECT_EQ (ink.count (0xff000000u), 0u);
    icon.setBackdrop (true);
    ink = inkOf (icon.createComponentSnapshot (icon.getLocalBounds()));
    // The backdrop has to lie beneath the sign: painted over it, it would take these pixels away.
    EXPECT_GT (ink[WarningIcon::colour], 40);
}

} // namespace vexa
