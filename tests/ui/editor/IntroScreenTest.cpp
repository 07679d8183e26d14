/*
 * Opens the editor on an empty library and checks the intro screen that covers it: its scaled
 * layout, its hover images and the ways it goes away. Button clicks and library changes take
 * effect through the message loop, so a flush stands between such a step and its check. Closing
 * the editor and opening it again brings the screen back while the library is still empty, which
 * lets one test try several ways of closing it.
 */
#include "ui/support/EditorFixture.h"

#include "ui/editor/IntroScreen.h"

namespace vexa
{

struct Intro : test::EditorFixture
{
    // The constructor runs before SetUp and before a test can open the editor, so the library is
    // empty from the start.
    Intro() { librarySize = 0; }

    // Looks the screen up afresh on each call, because a test may close and reopen the editor. It
    // needs an open editor.
    IntroScreen& intro() { return *dynamic_cast<IntroScreen*> (childNamed ("IntroScreen")); }

    static bool hasColourIn (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    return true;
        return false;
    }
};

TEST_F (Intro, CoversAnEmptyLibraryWindowOnItsScaledDesign)
{
    openEditor();
    auto& screen = intro();
    ASSERT_TRUE (screen.isVisible());
    EXPECT_TRUE (layout().introScreenVisible);

    // Icon positions scale with the window and are cut to whole pixels, while the icons stay 148
    // wide. At 1080 by 700 the folder's x is 301 * 1080 / 1111 = 292.6, so 292, and its y is 364 *
    // 700 / 648 = 393.2, so 393. The cross keeps its distance from the right edge instead.
    const struct
    {
        int width, height;
        juce::Point<int> account, folder;
    } sizes[] = { { 1111, 648, { 652, 364 }, { 301, 364 } }, { 1080, 700, { 633, 393 }, { 292, 393 } } };
    for (const auto& s : sizes)
    {
        screen.setSize (s.width, s.height);
        EXPECT_EQ (screen.getAccountIcon().getBounds(), juce::Rectangle<int> (s.account.x, s.account.y, 148, 148));
        EXPECT_EQ (screen.getFolderIcon().getBounds(), juce::Rectangle<int> (s.folder.x, s.folder.y, 148, 148));
        EXPECT_EQ (screen.getCloseButton().getBounds(), juce::Rectangle<int> (s.width - 26, 10, 16, 16));
    }

    // The loop left the screen at 1080 by 700; the areas below are measured for this size.
    screen.setSize (1111, 648);
    const auto image = screen.createComponentSnapshot (screen.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (5, 300), juce::Colour (IntroScreen::backgroundColour));
    const auto grey = [] (juce::Colour c)
    { return c.getRed() > 0x30 && c.getRed() < 0x60 && c.getRed() == c.getBlue(); };
    const auto white = [] (juce::Colour c)
    { return c.getBrightness() > 0.9f; };
    EXPECT_TRUE (hasColourIn (image, { 400, 287, 311, 30 }, grey)) << "the welcome line";
    EXPECT_TRUE (hasColourIn (image, { 545, 430, 20, 16 }, grey)) << "\"or\"";
    EXPECT_TRUE (hasColourIn (image, { 300, 530, 150, 16 }, white)) << "under the folder";
    EXPECT_TRUE (hasColourIn (image, { 650, 530, 150, 16 }, white)) << "under the account";
    EXPECT_TRUE (hasColourIn (image, { 300, 560, 150, 30 }, grey)) << "the small print";
    EXPECT_FALSE (hasColourIn (image, { 20, 530, 200, 60 }, white)) << "nothing left of the folder's texts";
}

TEST_F (Intro, HoveringAnIconSwapsToItsBlueImage)
{
    openEditor();
    auto& icon = intro().getFolderIcon();
    const auto blue = [] (juce::Colour c)
    { return c.getBlue() > 0xc0 && c.getRed() < 0x40; };
    const auto snap = [&icon]
    { return icon.createComponentSnapshot (icon.getLocalBounds(), true, 1.0f); };
    EXPECT_FALSE (hasColourIn (snap(), icon.getLocalBounds(), blue));
    // Setting the state directly stands for the hover, so the test does not depend on where the
    // real mouse is.
    icon.setState (juce::Button::buttonOver);
    EXPECT_TRUE (hasColourIn (snap(), icon.getLocalBounds(), blue));
    icon.setState (juce::Button::buttonNormal);
    EXPECT_FALSE (hasColourIn (snap(), icon.getLocalBounds(), blue));
}

TEST_F (Intro, TheCrossAndTheAccountIconCloseItAndTheFirstSourceHidesIt)
{
    openEditor();
    intro().getAccountIcon().triggerClick();
    test::flushMessages();
    EXPECT_FALSE (intro().isVisible());
    EXPECT_FALSE (layout().introScreenVisible);
    // The account icon does more than close the screen: it also switches the left panel to the
    // account.
    EXPECT_EQ (layout().leftPanelContent.get(), "AccountView");
    closeEditor();

    openEditor();
    ASSERT_TRUE (intro().isVisible());
    intro().getCloseButton().triggerClick();
    test::flushMessages();
    EXPECT_FALSE (intro().isVisible());
    closeEditor();

    openEditor();
    ASSERT_TRUE (intro().isVisible());
    // No button is pressed this time; the new source alone has to hide the screen.
    library->addSource (3, folder.get(), 1, "Loops", {}, true);
    test::flushMessages();
    EXPECT_FALSE (intro().isVisible());
}

} // namespace vexa
