/*
 * Checks the help window's page from outside: its exact layout at full and reduced height, its
 * texts, and what clicks and hovering do. The page is reached through the window commands, which
 * open the window, and a cast of the window's content. A scoped handler records the addresses that
 * links would open, while hover help is read from the layout state that the buttons write to. Two
 * plain tests need no editor: one for the plugin format label, one for keeping mail and web
 * addresses apart.
 */
#include "ui/support/EditorFixture.h"

#include "controller/HelpDocumentWindow.h"
#include "controller/WindowCommands.h"
#include "engine/TonalithPluginProcessor.h"
#include "online/WebPageOpener.h"
#include "ui/editor/AboutContent.h"
#include "ui/kit/Modals.h"
#include "ui/sidepanel/HelpView.h"
#include "ui/support/MouseEvents.h"

namespace vexa
{

using HelpViewTest = test::EditorFixture;

TEST_F (HelpViewTest, TheHelpWindowShowsThePageLaidOut)
{
    auto& editor = openEditor();
    juce::ignoreUnused (editor);
    auto& commands = actions().getWindowCommands();
    commands.toggleHelpWindow (true);
    ASSERT_NE (commands.getHelpWindow(), nullptr);
    EXPECT_EQ (commands.getHelpWindow()->getName(), "Vexa Tonalith - Help");
    auto* page = dynamic_cast<HelpView*> (commands.getHelpWindow()->getContentComponent());
    ASSERT_NE (page, nullptr);

    // The origin is dropped because the page's place inside its window is not under test, only its
    // size. All bounds below are relative to the page and hold for this size.
    EXPECT_EQ (page->getBounds().withZeroOrigin(), juce::Rectangle<int> (407, 449));
    EXPECT_EQ (page->getHeader().getTitle(), "HELP & SUPPORT");
    EXPECT_EQ (page->getHeader().getBounds(), juce::Rectangle<int> (0, -2, 407, 38));
    EXPECT_EQ (page->getContextHelp().getBounds(), juce::Rectangle<int> (0, 38, 407, 144));
    EXPECT_EQ (page->getTutorialLink().getBounds(), juce::Rectangle<int> (24, 222, 369, 20));
    EXPECT_EQ (page->getAboutLink().getBounds(), juce::Rectangle<int> (26, 287, 369, 20));
    EXPECT_EQ (page->getSupportLink().getBounds(), juce::Rectangle<int> (25, 316, 369, 20));
    EXPECT_EQ (page->getVersionLabel().getBounds(), juce::Rectangle<int> (21, 347, 369, 14));
    EXPECT_EQ (page->getTextTop(), 390);
    EXPECT_EQ (page->getShopLink().getBounds(), juce::Rectangle<int> (18, 424, 170, 18));

    EXPECT_EQ (page->getTutorialLink().getButtonText(), "Watch Tutorial Videos Online");
    EXPECT_EQ (page->getAboutLink().getButtonText(), "About this plugin");
    EXPECT_EQ (page->getSupportLink().getButtonText(), "Contact Vexa Support");
    EXPECT_EQ (page->getShopLink().getButtonText(), "buy your samples from Vexa.");
    // The format label brings its own leading space, so joining the two gives text such as
    // "version 1.5.2 VST3".
    EXPECT_EQ (page->getVersionLabel().getText(),
               "version 1.5.2" + HelpView::formatLabel (processor->wrapperType));

    // A short page gets empty slices at the bottom, never overlapping ones.
    page->setSize (407, 100);
    // The context help starts at y 38 and keeps 100 - 38 = 62 of its 144 pixels. Whatever follows
    // gets no height and stays at the bottom edge, y 100.
    EXPECT_EQ (page->getContextHelp().getBounds(), juce::Rectangle<int> (0, 38, 407, 62));
    EXPECT_EQ (page->getTutorialLink().getHeight(), 0);
    EXPECT_EQ (page->getVersionLabel().getY(), 100);
}

TEST (HelpView, FormatsAreNamedByTheirWrapper)
{
    using P = juce::AudioProcessor;
    // Wrapper types without a name of their own, here Undefined and Unity, share the label
    // Unknown. The leading space belongs to each label.
    const std::pair<P::WrapperType, const char*> cases[] = {
        { P::wrapperType_VST, " VST" },
        { P::wrapperType_VST3, " VST3" },
        { P::wrapperType_AudioUnit, " AU" },
        { P::wrapperType_AAX, " AAX" },
        { P::wrapperType_Standalone, " Standalone" },
        { P::wrapperType_LV2, " LV2" },
        { P::wrapperType_Undefined, " Unknown" },
        { P::wrapperType_Unity, " Unknown" },
    };
    for (const auto& [type, label] : cases)
        EXPECT_EQ (HelpView::formatLabel (type), label);
}

TEST_F (HelpViewTest, LinksHoverHelpAndTheVersionCopy)
{
    auto& editor = openEditor();
    auto& commands = actions().getWindowCommands();
    commands.toggleHelpWindow (true);
    auto* page = dynamic_cast<HelpView*> (commands.getHelpWindow()->getContentComponent());
    ASSERT_NE (page, nullptr);

    std::vector<juce::String> opened;
    // The handler writes into the vector by reference, so the vector is declared first and
    // outlives it. It must also stay in place through the flush below, because triggerClick only
    // posts the click.
    const WebPageOpener::ScopedHandler recorder ([&opened] (const juce::String& address)
                                                 { opened.push_back (address); });

    page->getTutorialLink().triggerClick();
    page->getShopLink().triggerClick();
    page->getSupportLink().triggerClick();
    test::flushMessages();
    // Addresses arrive in the order of the clicks, tutorials, shop, support, which is not the
    // order of the links on the page.
    ASSERT_EQ (opened.size(), 3u);
    // Only the scheme and the end of an address are compared, which leaves the host name open.
    EXPECT_TRUE (opened[0].endsWith ("/tonalith/tutorials.php"));
    EXPECT_TRUE (opened[0].startsWith ("http://"));
    EXPECT_TRUE (opened[1].startsWith ("https://"));
    EXPECT_TRUE (opened[1].endsWith ("/?utm_source=tonalith-support&utm_medium=tonalith-support&utm_campaign="
                                     "tonalith-support&utm_term=tonalith-support&utm_content=tonalith-support"));
    EXPECT_TRUE (opened[2].startsWith ("mailto:"));

    // About opens the About box and no web page.
    page->getAboutLink().triggerClick();
    test::flushMessages();
    // The count is still three, so the About link did not go through the opener.
    EXPECT_EQ (opened.size(), 3u);
    auto* modals = dynamic_cast<Modals*> (editor.getServices().modals);
    ASSERT_NE (modals, nullptr);
    EXPECT_NE (dynamic_cast<AboutContent*> (modals->getContent()), nullptr);
    // The box is closed so that the hover checks run without a modal on top.
    modals->hide();

    // Hovering a link writes its help; leaving clears it; pressing keeps it.
    page->getTutorialLink().setState (juce::Button::buttonOver);
    // Setting the button state directly stands in for the mouse. Going from over to down must keep
    // the text; only the return to normal clears it.
    EXPECT_EQ (layout().helpParameter.get(), "View Video Tutorials");
    EXPECT_EQ (layout().helpText.get(), "View Vexa Tonalith tutorial videos online. Opens in a web browser.");
    page->getTutorialLink().setState (juce::Button::buttonDown);
    EXPECT_EQ (layout().helpParameter.get(), "View Video Tutorials");
    page->getTutorialLink().setState (juce::Button::buttonNormal);
    EXPECT_EQ (layout().helpParameter.get(), "");
    page->getSupportLink().setState (juce::Button::buttonOver);
    EXPECT_EQ (layout().helpParameter.get(), "Contact Support");
    page->getSupportLink().setState (juce::Button::buttonNormal);

    // A right click on the version copies it; a left click does not.
    juce::SystemClipboard::copyTextToClipboard ("before");
    auto& version = page->getVersionLabel();
    // The clipboard was filled with a known word first, so finding it unchanged proves that this
    // click copied nothing.
    test::releaseMouseOver (*page, version, { 2, 2 });
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "before");
    test::releaseMouseOver (*page, version, { 2, 2 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), version.getText());
    // The blank after the number shows that a format label follows it.
    EXPECT_TRUE (version.getText().startsWith ("version 1.5.2 "));
}

TEST (WebPageOpener, MailGoesOnlyToTheMailProgram)
{
    std::vector<juce::String> opened;
    const WebPageOpener::ScopedHandler recorder ([&opened] (const juce::String& address)
                                                 { opened.push_back (address); });
    // Each function takes only its own kind of address and returns false for the other. The single
    // recorded entry shows that the refused calls did not reach the handler.
    EXPECT_TRUE (WebPageOpener::openMail ("mailto:support@vexa.example"));
    EXPECT_FALSE (WebPageOpener::openMail ("https://vexa.example"));
    EXPECT_FALSE (WebPageOpener::open ("mailto:support@vexa.example"));
    EXPECT_EQ (opened.size(), 1u);
}

} // namespace vexa
