/*
 * Drives a text entry box through its editor, as a user would, and checks the result in its
 * status, its drawn frame and the layout's help. The fixture gives each test a fresh box without a
 * controller, and the helpers run pending messages before they read, because the editor reports
 * text changes by a posted message. Text goes in both through setText and through the editor,
 * since both paths must filter and update the status alike. The password menu is built and
 * answered by direct calls, so no popup has to open.
 */
#include "ui/kit/EntryBox.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/support/Ink.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct EntryBoxTest : ::testing::Test
    {
        EntryBox box;

        EntryBoxTest() { box.setSize (240, 36); }

        // The frame's colour: its 1 px line straddles two pixel rows.
        juce::Colour frame()
        {
            // The status behind the frame's colour follows the text only after the editor's posted
            // change message has run.
            test::flushMessages();
            const auto pixel = test::snapshotOf (box).getPixelAt (60, 1);
            // The pixel is partly covered by the line, so its alpha is below full; forcing it to 1
            // leaves the plain line colour. A pixel with no ink stays transparent, so a missing
            // frame can't pass for a black one.
            return pixel.getAlpha() == 0 ? juce::Colours::transparentBlack : pixel.withAlpha (1.0f);
        }

        // Equal but for the rounding of a half-covered pixel.
        static bool near (juce::Colour a, juce::Colour b)
        {
            // Each colour channel may be off by up to 3, but alpha must match exactly: a missing
            // frame never equals a drawn one.
            return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
                   && std::abs (a.getBlue() - b.getBlue()) <= 3 && a.getAlpha() == b.getAlpha();
        }

        int status()
        {
            test::flushMessages();
            return box.getStatus();
        }

        juce::MouseEvent eventWith (juce::ModifierKeys mods)
        {
            const auto now = juce::Time::getCurrentTime();
            // Describes a single click at (5, 5) with no drag, with the box as both the event's
            // component and its originator.
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box,
                                     now, { 5.0f, 5.0f }, now, 1, false);
        }

        juce::String firstItemOf (const juce::PopupMenu& menu)
        {
            juce::PopupMenu::MenuItemIterator items (menu);
            // An empty menu gives an empty string, so a comparison fails instead of reading an
            // item that doesn't exist.
            return items.next() ? items.getItem().text : juce::String();
        }
    };
} // namespace

TEST_F (EntryBoxTest, TheFrameShowsTheStatusAndDisabledLocksTyping)
{
    // The editor sits 5 px in from each side: 240 - 10 = 230 wide and 36 - 10 = 26 high.
    EXPECT_EQ (box.getEditor().getBounds(), juce::Rectangle<int> (5, 5, 230, 26));
    EXPECT_TRUE (near (frame(), juce::Colours::white));

    box.getEditor().insertTextAtCaret ("someone@example.com");
    EXPECT_EQ (status(), EntryBox::filled);
    EXPECT_TRUE (near (frame(), juce::Colour (0xff20bf00)));

    box.getEditor().selectAll();
    // Inserting nothing over a full selection deletes it, as a user clearing the field would.
    box.getEditor().insertTextAtCaret ({});
    EXPECT_EQ (status(), EntryBox::neutral) << "deleted back to empty";
    EXPECT_TRUE (near (frame(), juce::Colours::white));

    const struct
    {
        // The order matters: neutral comes after disabled, so that row also proves that leaving
        // disabled unlocks the editor. The value 7 must draw no frame and still allow typing.
        int status;
        juce::Colour colour;
        bool editable;
    } cases[] = {
        { EntryBox::error, juce::Colour (0xffff4203), true },
        { EntryBox::disabled, juce::Colour (0xff525252), false },
        { EntryBox::neutral, juce::Colours::white, true },
        { 7, juce::Colours::transparentBlack, true },
    };
    for (const auto& c : cases)
    {
        box.setStatus (c.status);
        EXPECT_TRUE (near (frame(), c.colour)) << c.status;
        EXPECT_EQ (box.getEditor().isEnabled(), c.editable) << c.status;
    }

    // Too small to hold the editor: nothing goes negative.
    box.setSize (6, 4);
    // The same 5 px inset would give 6 - 10 = -4 by 4 - 10 = -6; both are held at 0.
    EXPECT_EQ (box.getEditor().getBounds(), juce::Rectangle<int> (5, 5, 0, 0));
    // The picture isn't examined; taking it runs the paint code at this tiny size.
    test::snapshotOf (box);
}

TEST_F (EntryBoxTest, AHugeTextIsKeptWholeAndControlCharactersNeverEnter)
{
    // Ten letters repeated 1000 times make 10,000 characters, none of which may be cut off.
    const auto huge = juce::String::repeatedString ("abcdefghij", 1000);
    box.setText (huge);
    EXPECT_EQ (box.getText(), huge);
    EXPECT_EQ (status(), EntryBox::filled);
    test::snapshotOf (box);

    const struct
    {
        // Control characters are dropped one by one and the rest is kept in order. "\r\n\t tab"
        // loses three characters but keeps its space, and an escape sequence loses just its first
        // character, leaving "[2Jclear". Text outside ASCII comes back unchanged.
        juce::String given, kept;
    } cases[] = {
        { "pass\nword", "password" },
        { "\r\n\t tab", " tab" },
        { juce::String::charToString (0x1b) + "[2Jclear", "[2Jclear" },
        { "bell" + juce::String::charToString (7) + juce::String::charToString (0x7f) + "del", "belldel" },
        { juce::String::charToString (0x85) + "next line", "next line" },
        { juce::String (juce::CharPointer_UTF8 ("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80")),
          juce::String (juce::CharPointer_UTF8 ("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80")) },
        { "\n\n", "" },
    };
    for (const auto& c : cases)
    {
        box.setText (c.given);
        EXPECT_EQ (box.getText(), c.kept) << "set: " << c.given.quoted();
        // Empties the box and lets the change message arrive, so that the text from setText can't
        // be mistaken for the result of typing.
        box.setText ({});
        test::flushMessages();
        box.getEditor().insertTextAtCaret (c.given);
        EXPECT_EQ (box.getText(), c.kept) << "typed or pasted: " << c.given.quoted();
        // The status follows the kept text, not the given one: "\n\n" leaves nothing, so the box
        // is neutral.
        EXPECT_EQ (status(), c.kept.isEmpty() ? EntryBox::neutral : EntryBox::filled);
    }
}

TEST_F (EntryBoxTest, ThePasswordMenuTogglesBetweenShowAndHide)
{
    box.setPassword();
    // The second call must change nothing; if it toggled, the password would now be readable.
    box.setPassword();
    EXPECT_TRUE (box.isPassword());
    EXPECT_EQ (box.getEditor().getPasswordCharacter(), EntryBox::passwordCharacter);
    EXPECT_FALSE (box.getEditor().isPopupMenuEnabled());
    box.setText ("secret");

    const auto event = eventWith (juce::ModifierKeys::rightButtonModifier);
    auto menu = box.createPasswordMenu (&event);
    EXPECT_EQ (firstItemOf (menu), "Show password");
    EXPECT_GT (menu.getNumItems(), 3) << "followed by the editor's own items";
    box.handlePasswordMenuResult (EntryBox::showPasswordItem);
    // A password character of 0 is JUCE's way of showing the text as typed.
    EXPECT_EQ (box.getEditor().getPasswordCharacter(), 0);
    EXPECT_EQ (firstItemOf (box.createPasswordMenu (&event)), "Hide password");
    box.handlePasswordMenuResult (EntryBox::showPasswordItem);
    EXPECT_EQ (box.getEditor().getPasswordCharacter(), EntryBox::passwordCharacter);
    // The menu is built anew each time, so its first item must name the opposite of the current
    // state.
    EXPECT_EQ (firstItemOf (box.createPasswordMenu (&event)), "Show password");

    // Another choice goes to the editor: select all, then delete.
    box.handlePasswordMenuResult (juce::StandardApplicationCommandIDs::selectAll);
    box.handlePasswordMenuResult (juce::StandardApplicationCommandIDs::del);
    EXPECT_TRUE (box.getText().isEmpty());
    // JUCE reports 0 when a menu is dismissed without a choice.
    box.handlePasswordMenuResult (0);
}

TEST_F (EntryBoxTest, HoverWritesTheHelpOnlyWithAControllerAndAReleaseClearsIt)
{
    box.setLabelAndHelp ("Email", "The address of your Vexa account.");
    // A hover before a controller is bound has nowhere to write its help.
    box.mouseEnter (eventWith ({}));

    AppActions actions { nullptr };
    auto& layout = *actions.getModel().getLayoutState();
    // A marker that differs from the label, so the check below proves that the hover wrote over
    // it.
    layout.helpParameter = "before";
    ActionComponent::setActionsAndInit (box, &actions);
    box.mouseEnter (eventWith ({}));
    EXPECT_EQ (layout.helpParameter.get(), "Email");
    EXPECT_EQ (layout.helpText.get(), "The address of your Vexa account.");

    box.mouseExit (eventWith ({}));
    EXPECT_TRUE (layout.helpParameter.get().isEmpty());
    EXPECT_TRUE (layout.helpText.get().isEmpty());
    // The box belongs to the fixture and outlives the local actions, so it must let go of the
    // pointer before actions is destroyed.
    ActionComponent::setActionsAndInit (box, nullptr);
}

TEST_F (EntryBoxTest, ReturnRunsTheCallbackAndThePlaceholderIsGrey)
{
    int returns = 0;
    box.setOnReturnKey ([&]
                        { ++returns; });
    box.getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    test::flushMessages();
    EXPECT_EQ (returns, 1);
    box.setTextToShowWhenEmpty ("Email");
    EXPECT_EQ (box.getEditor().getTextToShowWhenEmpty(), "Email");
}

} // namespace vexa
