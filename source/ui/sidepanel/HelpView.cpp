/*
 * Builds the help page, from its links and version label to the context help that explains
 * whatever the mouse is over. The constructor sets what needs no controller, and init() adds the
 * rest, such as the plug-in format and the support address. resized() stacks the parts from the
 * top and leaves the start of the closing note in textTop, so it has to run before paint() draws
 * that note. The label's mouse events reach the page through a listener, while the links report
 * hovering through their state changes.
 */
#include "ui/sidepanel/HelpView.h"

#include "controller/AppActions.h"
#include "controller/WindowCommands.h"
#include "engine/TonalithPluginProcessor.h"
#include "online/OnlineSettings.h"
#include "online/WebPageOpener.h"
#include "state/LayoutState.h"

namespace vexa
{

namespace
{
    constexpr int headerHeight = 38;
    constexpr int contextHelpHeight = 144;
} // namespace

// Replaces the hyperlink button's own launch of its URL, so the address field decides what opens,
// not setURL().
void HelpView::Link::clicked()
{
    // Mail links go to the desktop's mail program; web pages through the opener.
    if (! WebPageOpener::openMail (address))
        WebPageOpener::open (address);
}

// The tutorial and shop addresses are read from the online settings once, here. The support
// address comes from the controller, so it waits for init().
HelpView::HelpView()
{
    tutorialLink.setButtonText (TRANS ("Watch Tutorial Videos Online"));
    tutorialLink.address = tutorialAddress();
    aboutLink.setButtonText (TRANS ("About this plugin"));
    supportLink.setButtonText (TRANS ("Contact Vexa Support"));
    shopLink.setButtonText ("buy your samples from Vexa.");
    shopLink.address = shopAddress();
}

HelpView::~HelpView()
{
    // The label is still alive at this point, as members are destroyed after the destructor body.
    versionLabel.removeMouseListener (this);
}

juce::String HelpView::tutorialAddress()
{
    // The software site over plain HTTP, whatever scheme the setting carries.
    auto site = OnlineSettings::get (OnlineSettings::Key::softwareSite);
    // The scheme is matched in any letter case and its 8 characters are cut off. An address with
    // another scheme, or none, passes unchanged.
    if (site.startsWithIgnoreCase ("https://"))
        site = "http://" + site.substring (8);
    return site + "/tonalith/tutorials.php";
}

juce::String HelpView::shopAddress()
{
    auto host = OnlineSettings::get (OnlineSettings::Key::storeHost);
    // The reverse of the tutorial address: plain HTTP becomes HTTPS. A host already on HTTPS does
    // not match this prefix and stays as it is.
    if (host.startsWithIgnoreCase ("http://"))
        host = "https://" + host.substring (7);
    return host + "/?utm_source=tonalith-support&utm_medium=tonalith-support&utm_campaign=tonalith-support"
                  "&utm_term=tonalith-support&utm_content=tonalith-support";
}

// Each name starts with a space because init() appends it straight to the version number, as in
// "1.0.0 VST3". Types without a name of their own here give " Unknown".
juce::String HelpView::formatLabel (juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_VST:
            return " VST";
        case juce::AudioProcessor::wrapperType_VST3:
            return " VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit:
            return " AU";
        case juce::AudioProcessor::wrapperType_AAX:
            return " AAX";
        case juce::AudioProcessor::wrapperType_Standalone:
            return " Standalone";
        case juce::AudioProcessor::wrapperType_LV2:
            return " LV2";
        case juce::AudioProcessor::wrapperType_Undefined:
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
        case juce::AudioProcessor::wrapperType_Unity:
        default:
            return " Unknown";
    }
}

void HelpView::hoverHelp (juce::Button& link, const juce::String& title, const juce::String& text)
{
    // Title and text are captured by copy because the callback runs long after this call returns.
    // The link can be held by reference, since it owns the callback. The controller is looked up
    // at each state change, not once here.
    link.onStateChange = [this, &link, title, text]
    {
        if (actions == nullptr)
            return;
        if (link.getState() == juce::Button::buttonOver)
            showHelp (title, text);
        else if (link.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
}

void HelpView::init()
{
    // init() can run again on the same page. Taking the listener off first leaves one registration
    // after every run.
    versionLabel.removeMouseListener (this);
    versionLabel.addMouseListener (this, false);
    addAndMakeVisible (versionLabel);

    const auto* processor = actions != nullptr ? actions->getProcessor() : nullptr;
    // A missing controller or processor gives the same text as an unnamed format, leading space
    // included.
    const auto format = processor != nullptr ? formatLabel (processor->wrapperType) : juce::String (" Unknown");
    versionLabel.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (versionColour));
    versionLabel.setText (TRANS ("version ") + JucePlugin_VersionString + format, juce::dontSendNotification);
    versionLabel.setTooltip ("Plugin version number and format");

    auto linkFont = fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f);
    for (auto* link : { &tutorialLink, &aboutLink, &supportLink })
    {
        addAndMakeVisible (*link);
        // The true makes JUCE size the text from the button's height, at 0.7 of it, and not from
        // the font's own height. The 20 pixel rows set in resized() therefore give text 14 pixels
        // high, so changing a row's height also changes its text.
        link->setFont (linkFont, true, juce::Justification::centredLeft);
        link->setColour (juce::HyperlinkButton::textColourId, juce::Colour (linkColour));
        link->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    tutorialLink.setTooltip ("View Vexa Auditor tutorial videos online");
    hoverHelp (tutorialLink, TRANS ("View Video Tutorials"),
               TRANS ("View Vexa Tonalith tutorial videos online. Opens in a web browser."));
    hoverHelp (aboutLink, TRANS ("About"), TRANS ("Show more information about the plugin."));
    aboutLink.onClick = [this]
    {
        if (actions != nullptr)
            actions->getWindowCommands().showAbout();
    };
    // Fetched again on each init(), and left empty while there is no controller.
    supportLink.address = actions != nullptr ? actions->getWindowCommands().getSupportMailLink() : juce::String();
    supportLink.setTooltip ("Contact Vexa online customer support");
    hoverHelp (supportLink, TRANS ("Contact Support"),
               TRANS ("Contact Vexa online customer support. Opens in a web browser."));

    addAndMakeVisible (shopLink);
    shopLink.setFont (linkFont, true, juce::Justification::topLeft);
    shopLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (linkColour));

    setActionsAndInit (header, actions);
    addAndMakeVisible (header);
    header.setTitle (TRANS ("HELP & SUPPORT"));
    header.repaint();

    setActionsAndInit (contextHelp, actions);
    addAndMakeVisible (contextHelp);
    // JUCE calls resized() only when the size changes, so this direct call places the children
    // even when the page already has its final size.
    resized();
}

void HelpView::resized()
{
    const auto w = getWidth();
    auto r = getHeight();
    auto y = 0;
    // Returns the top and height of the next slice and moves y down. Once the page is used up,
    // slices have no height: at 200 pixels high, the header and context help use 182, the 40 pixel
    // gap gets the last 18, and the links collapse to nothing at 200.
    const auto take = [&r, &y] (int size)
    {
        const auto slice = juce::jmin (r, size);
        const auto top = y;
        r -= slice;
        y += slice;
        return std::pair<int, int> { top, slice };
    };
    // The page width less 38, or zero on a page narrower than that.
    const auto inset = w - juce::jmin (w, 38);

    const auto headerSlice = take (juce::jmin (getHeight(), headerHeight));
    header.setBounds (0, -2, w, headerSlice.second);
    const auto helpSlice = take (contextHelpHeight);
    contextHelp.setBounds (0, helpSlice.first, w, helpSlice.second);
    take (40);
    const auto tutorial = take (20);
    tutorialLink.setBounds (24, tutorial.first, inset, tutorial.second);
    take (45);
    const auto about = take (20);
    aboutLink.setBounds (26, about.first, inset, about.second);
    take (9);
    const auto support = take (20);
    supportLink.setBounds (25, support.first, inset, support.second);
    take (11);
    const auto version = take (14);
    versionLabel.setBounds (juce::jmin (w, 38) - 17, version.first, inset, version.second);
    take (29);
    // On a page that is tall enough this is 390: the links start at 222, 287 and 316 and the
    // version at 347. The shop link is placed from it and not from a slice, so it keeps its height
    // on a short page.
    textTop = y;
    shopLink.setBounds (18, textTop + 34, 170, 18);
}

void HelpView::paint (juce::Graphics& g)
{
    // Uses the context help's real height, so the headings move up when a short page squeezes it.
    // At the full 144 pixels they sit at 204 and 274, just above the tutorial link at 222 and the
    // About link at 287.
    const auto y1 = headerHeight + contextHelp.getHeight() + 22;
    g.setColour (juce::Colour (versionColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 13.0f));
    g.drawText (TRANS ("MORE INFO"), 18, y1, 160, 9, juce::Justification::centredLeft);
    g.drawText (TRANS ("SUPPORT"), 18, y1 + 70, 160, 9, juce::Justification::centredLeft);

    g.setColour (juce::Colour (linkColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawText ("Tonalith is a free plug-in.", 19, textTop, getWidth() - 60, 18, juce::Justification::topLeft);
    // The sentence runs on into the shop link, which resized() puts 34 pixels below textTop.
    // Moving these lines means moving the link as well.
    g.drawText ("To support future development please", 19, textTop + 18, getWidth() - 60, 18,
                juce::Justification::topLeft);
}

void HelpView::mouseEnter (const juce::MouseEvent& e)
{
    // The page's own mouse events arrive here too, so the source has to be checked.
    if (e.eventComponent == &versionLabel)
        showHelp (TRANS ("Version Number"), TRANS ("You will need this information when contacting Vexa customer "
                                                   "support. Right click to copy to clipboard."));
}

void HelpView::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &versionLabel)
        clearHelp();
}

void HelpView::mouseUp (const juce::MouseEvent& e)
{
    // JUCE passes the buttons as they were just before the release, so the right button still
    // counts as down. The copied text is the whole label, version and format together.
    if (e.eventComponent == &versionLabel && e.mods.isRightButtonDown())
        juce::SystemClipboard::copyTextToClipboard (versionLabel.getText());
}

} // namespace vexa
