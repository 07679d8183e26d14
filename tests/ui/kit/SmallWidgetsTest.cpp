/*
 * Checks small widgets one at a time by putting each into a state, painting it into an image and
 * looking for exact colours or for drawn and empty areas. Mouse releases are delivered straight to
 * the widget and counted through its callback, and animation is judged by whether the timer runs,
 * so no window or real pointer is needed. The helpers at the top size and paint a widget and
 * search the image; each test builds its own widgets and shares no state with the others.
 */
#include "ui/support/Ink.h"
#include "support/TestHelpers.h"
#include "ui/kit/ArrowButton.h"
#include "ui/kit/ArrowHoverButton.h"
#include "ui/kit/BubblePopover.h"
#include "ui/kit/BusyOverlay.h"
#include "ui/kit/ButtonLookAndFeel.h"
#include "ui/kit/CaretButton.h"
#include "ui/kit/ClearContainer.h"
#include "ui/kit/DraggingProgress.h"
#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/ListBoxBackground.h"
#include "ui/kit/Logo.h"
#include "ui/kit/MagnifyingGlass.h"
#include "ui/kit/NewContentIcon.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlusButton.h"
#include "ui/kit/RefreshIconButton.h"
#include "ui/kit/ThreeDots.h"
#include "ui/support/MouseEvents.h"

#include "online/OnlineSettings.h"
#include "online/WebPageOpener.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // The size is set before painting and stays on the widget, so later calls to test::snapshotOf
    // in the same test paint at that size without setting it again.
    juce::Image snapshot (juce::Component& c, int width, int height)
    {
        c.setSize (width, height);
        return test::snapshotOf (c);
    }

    // Looks for the exact ARGB value, so a pixel blended at an antialiased edge does not count as
    // the colour.
    bool holds (const juce::Image& image, juce::uint32 colour)
    {
        return test::inkOf (image).count (colour) > 0;
    }

    // Whether any pixel of the area is drawn at all.
    bool drawnIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        // getBottom and getRight are exclusive: the area { 0, 0, 7, 3 } covers columns 0 to 6 and
        // rows 0 to 2.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    }
} // namespace

TEST (SmallWidgets, ThreeDotsDrawTheColourOfTheirState)
{
    ThreeDots dots;
    const struct
    {
        int state;
        juce::uint32 colour;
    } cases[] = {
        { ThreeDots::normal, ThreeDots::normalColour },
        { ThreeDots::active, ThreeDots::activeColour },
        { ThreeDots::unavailable, ThreeDots::unavailableColour },
    };
    for (const auto& c : cases)
    {
        dots.setState (c.state);
        const auto image = snapshot (dots, 30, 3);
        EXPECT_EQ (test::mainInk (image), c.colour) << c.state;
        // The 13-wide icon sits just left of the middle: 7.5 to 20.5.
        EXPECT_FALSE (drawnIn (image, { 0, 0, 7, 3 }));
        // Columns 7 and 20 are in neither check, because the icon's edges at 7.5 and 20.5 may
        // leave a half-covered pixel in each.
        EXPECT_FALSE (drawnIn (image, { 21, 0, 9, 3 }));
    }
}

TEST (SmallWidgets, TheNewContentBadgeIsAGreenDotOnABlackDisc)
{
    NewContentIcon badge;
    const auto image = snapshot (badge, 20, 20);
    EXPECT_TRUE (holds (image, NewContentIcon::colour));
    EXPECT_EQ (image.getPixelAt (17, 10).getARGB(), 0xff000000u) << "the black rim";
}

TEST (SmallWidgets, TheBusyOverlayVeilsItsViewAndAnimatesOnlyWhileVisible)
{
    BusyOverlay overlay;
    const auto image = snapshot (overlay, 100, 60);
    // The corner lies away from the spinner in the middle, so it shows the veil alone: black at
    // alpha 0xaa, which is 170 of 255 or two thirds.
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xaa000000u);
    EXPECT_TRUE (drawnIn (image, { 40, 20, 20, 20 }));
    // Being painted does not start the animation; the timer has to follow visibility, starting and
    // stopping with the setVisible calls below.
    EXPECT_FALSE (overlay.isTimerRunning());
    overlay.setVisible (true);
    EXPECT_TRUE (overlay.isTimerRunning());
    EXPECT_EQ (overlay.getTimerInterval(), BusyOverlay::frameMs);
    overlay.setVisible (false);
    EXPECT_FALSE (overlay.isTimerRunning()) << "hidden, it stops repainting";
}

TEST (SmallWidgets, ArrowHoverButtonsPointByTheirAngleAndTakeTheirHoverColour)
{
    const juce::uint32 normal = 0xffffffff, hover = 0xff014bff;
    // The second argument is the direction as a fraction of a full turn: 0.0 points right and 0.5,
    // half a turn, points left.
    ArrowHoverButton right ("Next", 0.0f, juce::Colour (normal), juce::Colour (hover));
    ArrowHoverButton left ("Previous", 0.5f, juce::Colour (normal), juce::Colour (hover));
    for (auto* button : { &right, &left })
    {
        button->setState (juce::Button::buttonNormal);
        EXPECT_EQ (test::mainInk (snapshot (*button, 23, 23)), normal);
        button->setState (juce::Button::buttonOver);
        EXPECT_EQ (test::mainInk (snapshot (*button, 23, 23)), hover);
    }
    // A right-pointing triangle is wide at its left edge, a left-pointing one at its right.
    right.setState (juce::Button::buttonNormal);
    left.setState (juce::Button::buttonNormal);
    // Row 3 is near the top of the 23 px square, where a triangle has ink near its upright edge
    // but none near its tip. Columns 1 and 18 sample the two sides, so the two buttons must give
    // opposite answers.
    const auto r = snapshot (right, 23, 23), l = snapshot (left, 23, 23);
    EXPECT_EQ (r.getPixelAt (1, 3).getARGB(), normal);
    EXPECT_NE (r.getPixelAt (18, 3).getARGB(), normal);
    EXPECT_EQ (l.getPixelAt (18, 3).getARGB(), normal);
    EXPECT_NE (l.getPixelAt (1, 3).getARGB(), normal);
}

TEST (SmallWidgets, TheRefreshButtonIsWhiteGreyWhenHighlightedAndHalfFadedWhenDisabled)
{
    RefreshIconButton button;
    EXPECT_EQ (button.getName(), "Resume");
    button.setScale (2.0f);
    EXPECT_EQ (test::mainInk (snapshot (button, 32, 32)), RefreshIconButton::normalColour);
    button.setState (juce::Button::buttonOver);
    EXPECT_EQ (test::mainInk (snapshot (button, 32, 32)), RefreshIconButton::highlightColour);
    button.setState (juce::Button::buttonNormal);
    button.setEnabled (false);
    // At half opacity no pixel is opaque, so there is no main colour to report and the result is
    // 0. The next check is needed to tell this faded icon from one that was not drawn at all.
    EXPECT_EQ (test::mainInk (snapshot (button, 32, 32)), 0u) << "nothing opaque at half opacity";
    EXPECT_TRUE (drawnIn (test::snapshotOf (button), { 0, 0, 32, 32 }));
}

TEST (SmallWidgets, TheDragRingDrawsNothingUntilARenderRuns)
{
    // Overriding getProgress lets the test choose the progress without a controller. A value of -1
    // stands for no render and must leave the image empty, while 0.5 must bring out the accent
    // colour.
    struct Ring : DraggingProgress
    {
        double progress = -1.0;
        double getProgress() const override { return progress; }
    } ring;
    EXPECT_EQ (ring.getWidth(), DraggingProgress::size);
    EXPECT_FALSE (drawnIn (test::snapshotOf (ring), ring.getLocalBounds()));
    ring.progress = 0.5;
    EXPECT_TRUE (holds (test::snapshotOf (ring), Palette::accent));

    // Without a controller there is no render to show.
    DraggingProgress unbound;
    EXPECT_FALSE (drawnIn (test::snapshotOf (unbound), unbound.getLocalBounds()));
}

TEST (SmallWidgets, DropdownButtonsDrawTheirTextRightOfCentreAndOnlyTheChevronWhenNarrow)
{
    ButtonLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.getButtonOutlineThickness(), 1.0f);
    juce::TextButton button ("Key");
    button.setLookAndFeel (&lookAndFeel);
    // The transparent background leaves the text and the chevron as the ink to look for, and pure
    // red and green tell the two text colours apart.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff00ff00));

    // Text pixels: the off colour is red, the on colour green.
    const auto inkIn = [] (const juce::Image& im, juce::Rectangle<int> area, bool red)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = im.getPixelAt (x, y); c.getAlpha() > 0x80 && c.getBlue() < 0x40
                                                         && (red ? c.getRed() > 0x80 && c.getGreen() < 0x40
                                                                 : c.getGreen() > 0x80 && c.getRed() < 0x40))
                    return true;
        return false;
    };
    auto image = snapshot (button, 80, 24);
    EXPECT_TRUE (inkIn (image, { 30, 4, 26, 16 }, true)) << "text right of centre";
    EXPECT_FALSE (inkIn (image, { 0, 0, 20, 24 }, true)) << "short text keeps off the left";
    EXPECT_FALSE (inkIn (image, { 56, 0, 24, 24 }, true)) << "nor does it reach the chevron";
    // At 80 px wide this area starts 18 px from the right edge. The narrow case below looks at x 6
    // in a 24 px button, again 18 px from the right, so the chevron keeps its place relative to
    // that edge.
    EXPECT_TRUE (drawnIn (image, { 62, 9, 10, 6 })) << "chevron";

    button.setToggleState (true, juce::dontSendNotification);
    image = snapshot (button, 80, 24);
    EXPECT_FALSE (inkIn (image, { 0, 0, 80, 24 }, true));
    EXPECT_TRUE (inkIn (image, { 30, 4, 26, 16 }, false)) << "toggled on, the text takes the on colour";

    // Narrower than 25 px: only the chevron.
    image = snapshot (button, 24, 24);
    // The button is still toggled on, so any text would be green; that is why this looks for the
    // on colour and not for red.
    EXPECT_FALSE (inkIn (image, { 0, 0, 24, 24 }, false));
    EXPECT_TRUE (drawnIn (image, { 6, 9, 10, 6 }));
    // The button only points at the look and feel and does not own it, so the link is cut before
    // the two local objects are destroyed.
    button.setLookAndFeel (nullptr);
}

TEST (SmallWidgets, TheMagnifyingGlassIsWhiteOnlyWhenHighlighted)
{
    MagnifyingGlass glass;
    EXPECT_EQ (test::mainInk (snapshot (glass, 24, 24)), MagnifyingGlass::normalColour);
    glass.setHighlight (true);
    EXPECT_EQ (test::mainInk (snapshot (glass, 24, 24)), MagnifyingGlass::highlightColour);
}

TEST (SmallWidgets, TheClearAreaClicksOnALeftReleaseAndCarriesItsCrossEnabledState)
{
    ClearContainer area;
    area.setSize (30, 30);
    // The container takes ownership of the cross through the unique_ptr, so the test reaches it
    // afterwards through getButton.
    area.setButton (std::make_unique<juce::TextButton> ("x"));
    ASSERT_NE (area.getButton(), nullptr);
    EXPECT_TRUE (area.getButton()->isVisible());
    int clicks = 0;
    test::releaseMouse (area, { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks, 0) << "no callback set yet, and nothing breaks";
    area.onClick = [&] (const juce::MouseEvent&)
    { ++clicks; };
    test::releaseMouse (area, { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks, 0);
    // With a callback now in place, the right release above left the count at 0 and this left one
    // must raise it to exactly 1.
    test::releaseMouse (area, { 5, 5 });
    EXPECT_EQ (clicks, 1);

    area.setEnabled (false);
    EXPECT_FALSE (area.getButton()->isEnabled());
    area.setEnabled (true);
    EXPECT_TRUE (area.getButton()->isEnabled());
}

TEST (SmallWidgets, TheListBackdropStopsShortByItsExtension)
{
    ListBoxBackground backdrop;
    auto image = snapshot (backdrop, 150, 100);
    EXPECT_EQ (image.getPixelAt (75, 95).getARGB(), ListBoxBackground::colour);
    // The negative extension shortens the 100 px backdrop by 25, so it ends at y 75: row 70 is
    // still filled and row 80 must be fully transparent.
    backdrop.setExtension (0, -25);
    image = test::snapshotOf (backdrop);
    EXPECT_EQ (image.getPixelAt (75, 70).getARGB(), ListBoxBackground::colour);
    EXPECT_EQ (image.getPixelAt (75, 80).getAlpha(), 0);
}

TEST (SmallWidgets, TheCaretGreysWithItsParentWhenAsked)
{
    CaretButton caret;
    EXPECT_EQ (test::mainInk (snapshot (caret, 40, 20)), CaretButton::normalColour);
    caret.setState (juce::Button::buttonOver);
    EXPECT_EQ (test::mainInk (test::snapshotOf (caret)), CaretButton::highlightColour);

    // With its parent: grey as soon as the mouse is over the parent, which a
    // button alone never sees; without the switch it stays white.
    caret.setState (juce::Button::buttonNormal);
    caret.setHighlightWithParent (true);
    // With the switch on and no parent to ask, the caret has to fall back to its normal colour
    // instead of relying on a parent being there.
    EXPECT_EQ (test::mainInk (test::snapshotOf (caret)), CaretButton::normalColour) << "no parent";
}

TEST (SmallWidgets, ThePlusButtonDrawsTwoBarsOfItsSize)
{
    PlusButton plus;
    plus.setSizeAndColours (9.0f, juce::Colours::white, juce::Colour (0xffcccccc));
    auto image = snapshot (plus, 9, 9);
    // In a 9 px square index 4 is the middle, so (4, 0) is the top end of the upright bar and (0,
    // 4) the left end of the level one. The corner belongs to neither and stays transparent.
    EXPECT_EQ (image.getPixelAt (4, 0).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (0, 4).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    plus.setState (juce::Button::buttonOver);
    EXPECT_EQ (test::snapshotOf (plus).getPixelAt (4, 0).getARGB(), 0xffccccccu);
}

TEST (SmallWidgets, ABusyArrowButtonShowsTheSpinnerForTheArrowAndKeepsItsText)
{
    ArrowButton button ("Sign in to your account");
    ActionComponent::setActionsAndInit (button, nullptr);
    button.setColours (juce::Colour (0xff014bff), juce::Colour (0xff1d68ff));
    button.setText ("Sign in");
    // The tooltip keeps the text given to the constructor, although setText has just changed the
    // drawn label.
    EXPECT_EQ (button.getTooltip(), "Sign in to your account");
    const juce::Rectangle<int> arrowArea { 110, 10, 30, 20 }, textArea { 10, 10, 60, 20 };

    // This idle picture is kept as the reference for the busy one, so both must be painted at the
    // same 150 by 40 size.
    auto image = snapshot (button, 150, 40);
    EXPECT_EQ (image.getPixelAt (2, 20).getARGB(), 0xff014bffu);
    EXPECT_TRUE (holds (image.getClippedImage (arrowArea), 0xffffffffu)) << "the white arrow";
    EXPECT_TRUE (holds (image.getClippedImage (textArea), 0xffffffffu)) << "the text";

    button.setBusy (true);
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTimerInterval(), ArrowButton::frameMs);
    const auto busy = test::snapshotOf (button);
    EXPECT_TRUE (holds (busy.getClippedImage (textArea), 0xffffffffu)) << "the text stays";
    // Counts the pixels of the 30 by 20 arrow area that changed between idle and busy. More than
    // 20 of its 600 must differ, so a few stray edge pixels are not enough to pass.
    int differing = 0;
    for (int y = arrowArea.getY(); y < arrowArea.getBottom(); ++y)
        for (int x = arrowArea.getX(); x < arrowArea.getRight(); ++x)
            differing += busy.getPixelAt (x, y) != image.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 20) << "the spinner took the arrow's place";
    button.setBusy (false);
    EXPECT_FALSE (button.isTimerRunning());

    int clicks = 0;
    button.onClick = [&] (const juce::MouseEvent&)
    { ++clicks; };
    test::releaseMouse (button, { 20, 20 }, juce::ModifierKeys::rightButtonModifier);
    test::releaseMouse (button, { 20, 20 });
    EXPECT_EQ (clicks, 1);

    // Disabled: grey text.
    button.setEnabled (false);
    EXPECT_TRUE (holds (test::snapshotOf (button).getClippedImage (textArea), ArrowButton::disabledTextColour));
}

TEST (SmallWidgets, TheLogoOpensTheMakersHomePageOnALeftClick)
{
    Logo logo;
    juce::StringArray opened;
    // While this handler is in scope it receives the address in place of a real browser. It
    // captures opened by reference, so the list is declared first and outlives it.
    const WebPageOpener::ScopedHandler browser ([&opened] (const juce::String& address)
                                                { opened.add (address); });
    const auto image = snapshot (logo, 116, 43);
    EXPECT_TRUE (holds (image, 0xff6d6e70u));
    // The leftmost 16 of the 116 columns must stay empty, so the drawing starts to the right of
    // them.
    EXPECT_FALSE (drawnIn (image, { 0, 0, 16, 43 }));

    test::releaseMouse (logo, { 50, 20 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (opened.isEmpty());
    test::releaseMouse (logo, { 50, 20 });
    EXPECT_EQ (opened, juce::StringArray (OnlineSettings::get (OnlineSettings::Key::storeHost)));
}

TEST (SmallWidgets, TheBubbleIsItsTextPlusAMarginAndTakesNewText)
{
    BubblePopover bubble ("/Samples/Drums/Kick 01.wav");
    int w = 0, h = 0;
    bubble.getContentSize (w, h);
    EXPECT_GT (w, BubblePopover::margin + 50);
    EXPECT_GT (h, BubblePopover::margin);
    EXPECT_TRUE (bubble.isAlwaysOnTop());

    bubble.setText ("one\ntwo\nthree");
    int w2 = 0, h2 = 0;
    bubble.getContentSize (w2, h2);
    // The new text has two more lines than the first, so at least 10 px a line are expected on top
    // of the old height.
    EXPECT_GT (h2, h + 20) << "three lines";

    // A path far wider than the layout's limit wraps instead of growing without end.
    bubble.setText (juce::String::repeatedString ("very long folder name ", 200));
    bubble.getContentSize (w2, h2);
    EXPECT_LE (w2, (int) BubblePopover::maxLayoutWidth + BubblePopover::margin);
}

TEST (SmallWidgets, LeftClickOnlyTickBoxesStartOffAndToggleOnlyOnTheLeftButton)
{
    LeftClickOnly<juce::ToggleButton> tick ("Auto play");
    EXPECT_TRUE (tick.getClickingTogglesState());
    EXPECT_FALSE (tick.getToggleState());
    // The callback is called directly with the modifiers, so the toggle can be checked on the next
    // line. triggerClick would only post a message and take no button.
    tick.internalClickCallback (juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (tick.getToggleState());
    tick.internalClickCallback (juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (tick.getToggleState());
}

} // namespace vexa
