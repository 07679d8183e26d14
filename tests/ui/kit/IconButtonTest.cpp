/*
 * Checks which picture and colour an icon button draws in each of its states, and in what order
 * its mouse hooks run. The drawing tests put a button into a state, take a snapshot and compare
 * the main colour, or the amount of ink, with what is expected. Colours come either from the
 * button's own description or, where none is given, from the palette found through the button, so
 * both sources are covered. The mouse test calls the handlers directly and needs no window.
 */
#include "ui/kit/IconButton.h"

#include "ui/support/Ink.h"
#include "ui/kit/VexaLookAndFeel.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    using Image = IconDescription::Image;

    // One colour per state, none black, none alike.
    constexpr juce::uint32 stateColours[IconDescription::numImages] = { 0xffff0000, 0xff00ff00, 0xff0000ff,
                                                                        0xffffff00, 0xff00ffff, 0xffff00ff,
                                                                        0xff808080, 0xff804000 };

    // Gives one SVG, for the normal image, and a colour for each of the images. The others are
    // therefore that same drawing recoloured, and a wrong choice of state shows up as a wrong
    // colour.
    IconDescription everyImage()
    {
        IconDescription d;
        d.name = "Tags";
        d.switches = IconDescription::toggleImages | IconDescription::downImages | IconDescription::disabledImages;
        d.svg[Image::normal] = Icons::source ("tags_icn");
        for (int i = 0; i < IconDescription::numImages; ++i)
            d.colours[(size_t) i] = { juce::Colours::black.getARGB(), stateColours[i] };
        return d;
    }

    juce::uint32 drawnIn (IconButton& button, bool on, juce::Button::ButtonState state, bool enabled = true)
    {
        button.setEnabled (enabled);
        button.setToggleState (on, juce::dontSendNotification);
        // Set last, because JUCE works out the button's state again when it is enabled or
        // disabled, which could undo a state set earlier.
        button.setState (state);
        return test::mainInk (test::snapshotOf (button));
    }
} // namespace

TEST (IconButton, EachStateOfADescriptionDrawsItsOwnColour)
{
    IconButton button (everyImage());
    button.setSize (32, 32);
    EXPECT_EQ (button.getName(), "Tags");

    const struct
    {
        bool on;
        juce::Button::ButtonState state;
        bool enabled;
        // The image expected for the row. A disabled button shows its disabled image whatever the
        // mouse does, and a toggled one the "on" variant of its state: on and held down gives
        // downOn.
        Image image;
    } cases[] = {
        { false, juce::Button::buttonNormal, true, Image::normal },
        { false, juce::Button::buttonOver, true, Image::over },
        { true, juce::Button::buttonNormal, true, Image::on },
        { true, juce::Button::buttonOver, true, Image::overOn },
        { false, juce::Button::buttonDown, true, Image::down },
        { false, juce::Button::buttonNormal, false, Image::disabled },
        { true, juce::Button::buttonDown, true, Image::downOn },
        { true, juce::Button::buttonNormal, false, Image::disabledOn },
    };
    for (const auto& c : cases)
    {
        // The image number is also the index into stateColours, so one colour identifies one
        // image.
        EXPECT_EQ (drawnIn (button, c.on, c.state, c.enabled), stateColours[c.image])
            << "image " << (int) c.image;
        // Black is the colour being replaced, so a single black pixel would mean that part of the
        // drawing was missed.
        EXPECT_EQ (test::inkOf (test::snapshotOf (button)).count (0xff000000u), 0u) << "no black left";
    }
}

TEST (IconButton, StatesWithoutAColourTakeThePaletteLookedUpOnTheButton)
{
    // Normal colour black equals the colour replaced: the palette's 8008 stands in.
    IconButton button ("Loop", Icons::source ("loop_icn"), "", juce::Colours::black, juce::Colour (0xff00ff00));
    button.setSize (32, 32);
    EXPECT_EQ (drawnIn (button, false, juce::Button::buttonNormal),
               VexaLookAndFeel::getPaletteDefault (VexaLookAndFeel::iconColourId).getARGB());
    // The hover colour was given to the constructor, so it is used as it stands and the palette is
    // not asked.
    EXPECT_EQ (drawnIn (button, false, juce::Button::buttonOver), 0xff00ff00u);

    // The same from compiled-in SVG text and its length.
    const auto loop = Icons::source ("loop_icn");
    IconButton fromData ("Loop", loop.data, (int) loop.size, "", juce::Colour (0xff0000ff), juce::Colour (0xff00ff00));
    fromData.setSize (32, 32);
    // Blue differs from the black being replaced, so here the given normal colour wins over the
    // palette.
    EXPECT_EQ (drawnIn (fromData, false, juce::Button::buttonNormal), 0xff0000ffu);
    // Four characters of a tag that never closes can't be parsed as SVG. The button must still be
    // built and painted, with no ink at all.
    IconButton damaged ("Loop", "<svg", 4, "");
    damaged.setSize (32, 32);
    EXPECT_EQ (test::mainInk (test::snapshotOf (damaged)), 0u) << "an unreadable image draws nothing";

    // A view overrides one palette id on itself.
    button.setColour (VexaLookAndFeel::iconColourId, juce::Colour (0xffff8000));
    // This button has already been drawn in the palette's colour, so the new one must reach images
    // that were made earlier.
    EXPECT_EQ (drawnIn (button, false, juce::Button::buttonNormal), 0xffff8000u);

    // All four from the palette, through the look-and-feel the button finds.
    VexaLookAndFeel lookAndFeel;
    // One palette entry is changed on this look-and-feel alone. The last row below can pass only
    // if the button asks the look-and-feel set on it rather than the default one.
    lookAndFeel.setColour (VexaLookAndFeel::iconOnOverColourId, juce::Colour (0xff123456));
    IconButton paletteOnly ("Grid", Icons::source ("show_list_icn"), "Show list", IconDescription::toggleImages);
    paletteOnly.setSize (32, 32);
    // A component refers to its look-and-feel without owning it. It is declared before the button,
    // so it lives longer, and is detached again at the end.
    paletteOnly.setLookAndFeel (&lookAndFeel);
    EXPECT_EQ (paletteOnly.getTooltip(), "Show list");
    const struct
    {
        bool on;
        juce::Button::ButtonState state;
        int colourId;
    } cases[] = {
        { false, juce::Button::buttonNormal, VexaLookAndFeel::iconColourId },
        { false, juce::Button::buttonOver, VexaLookAndFeel::iconOverColourId },
        { true, juce::Button::buttonNormal, VexaLookAndFeel::iconOnColourId },
        { true, juce::Button::buttonOver, VexaLookAndFeel::iconOnOverColourId },
    };
    for (const auto& c : cases)
        EXPECT_EQ (drawnIn (paletteOnly, c.on, c.state), lookAndFeel.findColour (c.colourId).getARGB())
            << c.colourId;
    paletteOnly.setLookAndFeel (nullptr);
}

TEST (IconButton, TheFavouriteButtonShowsTheFilledHeartWhenOn)
{
    IconButton heart ("Favourite", "Show favourites only");
    heart.setSize (32, 32);
    // Adds up the pixel counts of all colours, so the result tells how much is drawn and not in
    // which colour.
    const auto countOf = [&] (bool on)
    {
        heart.setToggleState (on, juce::dontSendNotification);
        int count = 0;
        for (const auto& [colour, n] : test::inkOf (test::snapshotOf (heart)))
            count += n;
        return count;
    };
    // The two counts are taken from left to right, so the heart is drawn off first and then on.
    const auto outline = countOf (false), filled = countOf (true);
    EXPECT_GT (outline, 50);
    // The margin of 50 pixels rules out a difference made by edge smoothing alone: with an outline
    // of 200, the filled heart needs at least 251.
    EXPECT_GT (filled, outline + 50) << "the filled heart covers its hole";
    EXPECT_EQ (heart.getTooltip(), "Show favourites only");
}

TEST (IconButton, MouseHooksRunBeforeTheButtonsOwnHandlingAndARightClickActsNot)
{
    IconButton button ("Tags", Icons::source ("tags_icn"), "", juce::Colours::white, juce::Colours::grey);
    button.setSize (32, 32);
    juce::StringArray order;
    // Writes down whether the button already counts as pressed. A 0 proves that the hook ran
    // before the button's own handling of the press.
    button.onMouseDown = [&] (const juce::MouseEvent&)
    { order.add ("hook down, pressed " + juce::String ((int) button.isDown())); };
    button.onMouseUp = [&] (const juce::MouseEvent&)
    { order.add ("hook up"); };
    button.onClick = [&]
    { order.add ("click"); };

    const auto event = [&] (juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                 now, { 5.0f, 5.0f }, now, 1, false);
    };
    button.mouseDown (event (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (order.joinIntoString (", "), "hook down, pressed 0");
    button.mouseUp (event (juce::ModifierKeys::leftButtonModifier));
    // Looks at the second entry alone, so the test doesn't fix what follows the hook. JUCE gives
    // an empty string for an index past the end, so a hook that never ran fails the comparison.
    EXPECT_EQ (order[1], "hook up");

    // Forgets the left click's entries, so whatever is in the list afterwards comes from the right
    // click.
    order.clear();
    // Goes straight to the step that would run onClick, with the right button as the modifier; the
    // list must stay empty.
    button.internalClickCallback (juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (order.isEmpty());
}

} // namespace vexa
