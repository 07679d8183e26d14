/*
 * Switches between two settings pages on one flag in the layout state. A click on a tab writes
 * just that flag; the layout's change message then comes back through changeListenerCallback,
 * which sets the tab colours, shows one page, hides the other and redraws the strip. Clicks and
 * flag changes made elsewhere thus take the same path.
 */
#include "ui/sidepanel/SettingsViewSelector.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"

namespace vexa
{
namespace
{
    constexpr juce::uint32 pageColour = Palette::dark;
}

SettingsViewSelector::SettingsViewSelector() = default;

// The layout is null if init found no controller.
SettingsViewSelector::~SettingsViewSelector()
{
    if (layout != nullptr)
        layout->removeChangeListener (this);
    databaseTab.removeMouseListener (this);
    generalTab.removeMouseListener (this);
}

void SettingsViewSelector::init()
{
    if (actions == nullptr)
        return;
    layout = actions->getModel().getLayoutState();
    layout->addChangeListener (this);
    layout->sendChangeMessage();

    for (auto* tab : { &generalTab, &databaseTab })
    {
        addAndMakeVisible (tab);
        tab->setFont (fonts->withPointHeight (EmbeddedFonts::ralewayBold, 15.0f).withExtraKerningFactor (0.03f));
        tab->setJustificationType (juce::Justification::topLeft);
        // The labels do not handle clicks themselves; this view listens to them and its mouseUp
        // tells them apart by eventComponent. False leaves out events from their children.
        tab->addMouseListener (this, false);
    }
    addAndInitialise (generalPage);
    addAndInitialise (databasePage);
    generalTab.setText ("GENERAL", juce::dontSendNotification);
    databaseTab.setText ("DATABASE", juce::dontSendNotification);
    // Run directly because the message requested above arrives later; without it both pages would
    // be visible until then.
    updatePage();
}

void SettingsViewSelector::updatePage()
{
    const auto general = layout != nullptr && layout->settingsOrHelp.get();
    generalTab.setColour (juce::Label::textColourId, juce::Colour (general ? chosenTabColour : otherTabColour));
    databaseTab.setColour (juce::Label::textColourId, juce::Colour (general ? otherTabColour : chosenTabColour));
    generalPage.setVisible (general);
    databasePage.setVisible (! general);
}

void SettingsViewSelector::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updatePage();
    // updatePage changes the children, while the strip behind the tabs is painted by this view and
    // needs its own redraw.
    repaint();
}

void SettingsViewSelector::mouseUp (const juce::MouseEvent& e)
{
    // In JUCE the modifiers of a mouseUp still hold the button just released, so this tests for a
    // left click.
    if (layout == nullptr || ! e.mods.isLeftButtonDown())
        return;
    if (e.eventComponent == &generalTab)
        layout->settingsOrHelp = true;
    else if (e.eventComponent == &databaseTab)
        layout->settingsOrHelp = false;
}

void SettingsViewSelector::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Cut to the view's height so the pages never get a negative one. At a height of 20 the strip
    // is 20 and the pages get 0.
    const auto strip = juce::jmin (h, tabStripHeight);
    // At a width of 308 the tabs start at x 7 and 161, each 149 wide.
    generalTab.setBounds (7, 9, w / 2 - 5, 24);
    databaseTab.setBounds (w / 2 + 7, 9, w / 2 - 5, 24);
    generalPage.setBounds (0, strip, w, h - strip);
    databasePage.setBounds (0, strip, w, h - strip);
}

void SettingsViewSelector::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto general = layout == nullptr || layout->settingsOrHelp.get();
    g.setColour (juce::Colour (pageColour));
    if (general)
        g.fillRect (2, 0, w / 2 - 1, tabStripHeight);
    else
        g.fillRect (w / 2 - 1, 0, w / 2 + 2, tabStripHeight);
    g.setColour (juce::Colour (chosenTabColour));
    // A thin upright mark at the left edge of the chosen tab, at the same x as its label in
    // resized.
    g.fillRect (general ? 7 : w / 2 + 7, 10, 1, 18);
}

} // namespace vexa
