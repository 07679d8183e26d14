/*
 * Ties the preview button, the loop toggle and the quantise dots to the host, sampler and settings
 * states. User input goes out through the sampler actions or straight to the host state, and the
 * controls are redrawn from the change messages that come back. init() needs actions to be set and
 * must run before updatePlayStop() or a menu choice, since it fetches the state pointers they use.
 */
#include "ui/sampleview/PreviewControls.h"

#include "controller/AppActions.h"
#include "controller/Menus.h"
#include "controller/SamplerActions.h"
#include "state/HostState.h"
#include "state/SamplerState.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/kit/QuantizeMenuLookAndFeel.h"

namespace vexa
{

namespace
{
    constexpr juce::uint32 white = Palette::white, hover = Palette::hover, blue = Palette::menuBlue;
} // namespace

PreviewControls::PreviewControls()
    : loopButton ("Transport Loop", Icons::source ("loop_icn"), {}, juce::Colour (white), juce::Colour (hover), IconDescription::toggleImages)
{
    // A click must not flip the toggle itself: its state follows loopPreview, through init() and
    // the settings' change message.
    loopButton.setClickingTogglesState (false);
    showMenu = [] (juce::PopupMenu& menu, juce::Component& dots)
    {
        // The target area ends one pixel above the dots' lower edge: 4 up, then 3 taller.
        const auto target = dots.getScreenBounds().translated (2, -4).withHeight (dots.getHeight() + 3);
        return menu.showMenu (juce::PopupMenu::Options().withTargetScreenArea (target));
    };
}

PreviewControls::~PreviewControls()
{
    // The pointers are still null if init() never ran. The casts give the list one element type.
    for (auto* broadcaster : { (juce::ChangeBroadcaster*) host, (juce::ChangeBroadcaster*) sampler, (juce::ChangeBroadcaster*) settings })
        if (broadcaster != nullptr)
            broadcaster->removeChangeListener (this);
}

void PreviewControls::init()
{
    addAndMakeVisible (quantiseDots);
    addAndMakeVisible (loopButton);
    addAndInitialise (previewButton);
    auto& model = actions->getModel();
    host = model.getHostState();
    sampler = model.getSamplerState();
    settings = &settingsHolder.get();
    host->addChangeListener (this);
    sampler->addChangeListener (this);
    settings->addChangeListener (this);
    // Mouse events of the dots arrive in this class's own handlers, which is why those compare
    // eventComponent.
    quantiseDots.addMouseListener (this, false);
    quantiseDots.setTooltip (TRANS ("Quantize preview"));
    setDotsState (host->syncActive ? 0 : 2);
    loopButton.setToggleState (settings->loopPreview.get(), juce::dontSendNotification);
    loopButton.onClick = [this]
    { actions->getSamplerActions().toggleLoopPreview(); };
    loopButton.onStateChange = [this]
    {
        if (loopButton.getState() == juce::Button::buttonOver)
            showHelp (TRANS ("Loop Preview"), TRANS ("Loop Preview"));
        else if (loopButton.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
    updatePlayStop();
}

void PreviewControls::resized()
{
    const auto h2 = getHeight() / 2;
    previewButton.setBounds (10, h2 - 5, 12, 14);
    loopButton.setBounds (previewButton.getWidth() + 21, h2 - 5, 15, 14);
    // The dots end two pixels above the buttons; below a height of 28 they stay at the top edge
    // instead.
    quantiseDots.setBounds (previewButton.getX(), juce::jmax (0, h2 - 14), 15, 7);
}

void PreviewControls::setDotsState (int state)
{
    quantiseDots.setState (state);
}

void PreviewControls::updatePlayStop()
{
    previewButton.update (sampler->isPreviewPlaying(), host->launchPending);
}

void PreviewControls::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == settings)
    {
        loopButton.setToggleState (settings->loopPreview.get(), juce::dontSendNotification);
        return;
    }
    // A message that arrives while the menu is open must not reset the dots; openQuantiseMenu()
    // sets them from syncActive once the menu has closed.
    if (quantiseDots.getState() != ThreeDots::active)
        setDotsState (host->syncActive ? 0 : 2);
    updatePlayStop();
}

void PreviewControls::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == &quantiseDots)
        showHelp (TRANS ("Quantize Preview"),
                  TRANS ("Triggers sample preview to start at next quantization value in sync with DAW playback."));
}

void PreviewControls::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &quantiseDots)
        clearHelp();
}

void PreviewControls::mouseUp (const juce::MouseEvent& e)
{
    const auto onDots = e.eventComponent == &quantiseDots;
    // A popup click on the control's own background opens the same menu as the dots, but neither
    // does so without host sync.
    const auto rightOnSelf = e.eventComponent == this && e.mods.isPopupMenu();
    if ((onDots || rightOnSelf) && host != nullptr && host->syncActive)
        openQuantiseMenu();
}

void PreviewControls::openQuantiseMenu()
{
    setDotsState (1);
    // The menu refers to this object without owning it, so it is declared first and outlives the
    // menu. Both are locals, so showMenu has to return after the menu is finished with.
    QuantizeMenuLookAndFeel lookAndFeel { juce::Colour (blue) };
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader (TRANS (menuTitle));
    const auto items = Menus::createQuantizeMenu (host->getLaunchQuantiseOptions(), host->getLaunchQuantise());
    for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
        menu.addItem (juce::PopupMenu::Item (it.getItem()));
    menu.addSeparator();
    menu.addItem (retriggerId, TRANS ("Retrigger"), true, host->retriggerEveryLaunchQuantum.get());
    juce::Component::SafePointer<PreviewControls> safeThis (this);
    const auto chosen = showMenu (menu, quantiseDots);
    // The menu runs a message loop, in which this control can be deleted. No member may be touched
    // before this check.
    if (safeThis == nullptr)
        return;
    applyQuantiseChoice (chosen);
    setDotsState (host->syncActive ? 0 : 2);
}

void PreviewControls::applyQuantiseChoice (int chosenId)
{
    // Tested before the quantise lookup, so the ids from createQuantizeMenu must stay clear of
    // retriggerId (10).
    if (chosenId == retriggerId)
    {
        actions->getSamplerActions().toggleRetriggerEveryQuantum();
        return;
    }
    const auto current = host->getLaunchQuantise();
    // A dismissed menu (0) writes the current value back, which leaves the setting as it was.
    host->setLaunchQuantise (chosenId == 0 ? current : Menus::launchQuantiseFromMenuId (chosenId, host->getLaunchQuantiseOptions(), current));
}

} // namespace vexa
