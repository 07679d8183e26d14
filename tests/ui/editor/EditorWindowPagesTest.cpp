/*
 * Opens the editor and drives its help window, About box and key map through the window commands,
 * checking component bounds, drawn pixels and the lifetime of what is shown. One command opens the
 * help window and the same command closes it again, so a test calls it in pairs. The page inside
 * comes from the makeHelpPage factory, which has to be set or cleared before the window is opened.
 * About and the key map share the editor's Modals box, so the first is hidden before the second is
 * asked for.
 */
#include "ui/support/EditorFixture.h"

#include "controller/HelpDocumentWindow.h"
#include "controller/WindowCommands.h"
#include "ui/editor/ContextHelpPage.h"
#include "ui/editor/AboutContent.h"
#include "ui/kit/Modals.h"
#include "ui/support/Ink.h"

namespace vexa
{

using EditorWindowPagesTest = test::EditorFixture;

namespace
{
    bool holdsIn (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour)
    {
        // One matching pixel is enough, so this shows that a colour is present but not that it
        // fills the area.
        return test::inkOf (image.getClippedImage (area)).count (colour) > 0;
    }
} // namespace

TEST_F (EditorWindowPagesTest, TheHelpWindowShowsTheContextHelpUnderItsHeaderOnItsDarkBackground)
{
    auto& editor = openEditor();
    EXPECT_EQ (editor.getServices().windows, &editor.getWindowPages());
    // The stand-in, without the editor's own help page.
    editor.getWindowPages().makeHelpPage = nullptr;
    auto& commands = actions().getWindowCommands();

    commands.toggleHelpWindow (true);
    auto* window = commands.getHelpWindow();
    ASSERT_NE (window, nullptr);
    auto* page = dynamic_cast<ContextHelpPage*> (window->getContentComponent());
    ASSERT_NE (page, nullptr);
    // The origin is dropped because only the page's size matters here, not its place inside the
    // window frame.
    EXPECT_EQ (page->getBounds().withZeroOrigin(), juce::Rectangle<int> (407, 449));
    auto& help = page->getContextHelp();
    // The help ends at 38 + 144 = 182. Its view's bounds are relative to it, so y 61 there is y 99
    // on the page, the row where the description case below starts.
    EXPECT_EQ (help.getBounds(), juce::Rectangle<int> (0, 38, 407, 144));
    EXPECT_EQ (help.getView().getBounds(), juce::Rectangle<int> (33, 61, 356, 57));

    layout().helpParameter = "Sample Gain";
    layout().helpText = "Increase or decrease the gain of the sample.";
    test::flushMessages();

    // The window's own background shows through the page.
    const auto image = window->createComponentSnapshot (window->getContentComponent()->getBounds(), true, 1.0f);
    // The snapshot is cut to the content component, so these areas are in page coordinates. The
    // band, for example, covers y 178 to 181, the last four rows of the help.
    const struct
    {
        const char* what;
        juce::Rectangle<int> area;
        juce::uint32 colour;
    } cases[] = {
        { "background above the help", { 0, 0, 407, 38 }, HelpDocumentWindow::background },
        { "heading", { 21, 38 + 17, 200, 20 }, QuickHelpWrapper::headingColour },
        { "title", { 33, 38 + 41, 200, 20 }, 0xffffffff },
        { "description", { 33, 38 + 61, 356, 57 }, 0xffffffff },
        { "band under the help", { 0, 38 + 140, 407, 4 }, QuickHelpWrapper::bandColour },
        { "background below the help", { 0, 38 + 144, 407, 100 }, HelpDocumentWindow::background },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (holdsIn (image, c.area, c.colour)) << c.what;
    EXPECT_EQ (image.getPixelAt (200, 300).getARGB(), HelpDocumentWindow::background);
    // Finding the background colour in this strip would not rule out text on top of it, so white
    // is excluded separately.
    EXPECT_FALSE (holdsIn (image, { 0, 38 + 144, 407, 100 }, 0xffffffff)) << "nothing drawn below the help";

    commands.toggleHelpWindow (true);
    EXPECT_EQ (commands.getHelpWindow(), nullptr);
}

TEST_F (EditorWindowPagesTest, AHelpPagePluggedInTakesThePlaceAndTheKeyMapShowsInTheModalBox)
{
    auto& editor = openEditor();
    auto& commands = actions().getWindowCommands();

    // Records the actions pointer as it stands inside init, which shows that it was set before
    // init ran.
    struct Page : ActionComponent
    {
        int inits = 0;
        AppActions* seen = nullptr;
        void init() override
        {
            ++inits;
            seen = actions;
        }
    };
    // The window's side takes ownership of the page, so this pointer may be read only until the
    // help window is closed.
    Page* made = nullptr;
    editor.getWindowPages().makeHelpPage = [&]
    {
        auto page = std::make_unique<Page>();
        made = page.get();
        return page;
    };
    commands.toggleHelpWindow (true);
    ASSERT_NE (commands.getHelpWindow(), nullptr);
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (commands.getHelpWindow()->getContentComponent(), made);
    EXPECT_EQ (made->inits, 1);
    EXPECT_EQ (made->seen, &actions());
    commands.toggleHelpWindow (true);

    // The editor plugs in its About box.
    auto* modals = dynamic_cast<Modals*> (editor.getServices().modals);
    ASSERT_NE (modals, nullptr);
    actions().getWindowCommands().showAbout();
    EXPECT_TRUE (modals->isVisible());
    EXPECT_NE (dynamic_cast<AboutContent*> (modals->getContent()), nullptr);
    // With About still up, the visibility check after the next command would pass without the key
    // map.
    modals->hide();

    commands.showKeyMappingEditor();
    EXPECT_TRUE (modals->isVisible());
    EXPECT_EQ (modals->getContent(), commands.getKeyMappingEditor());
    modals->clickOk();
    test::flushMessages();
    EXPECT_FALSE (modals->isVisible());
}

} // namespace vexa
