/*
 * Puts the sample's effect controls in a column inside a call-out that this button opens. The
 * controls belong to this object and sit in its panel member; the call-out only borrows the panel,
 * through a container that releases it on closing. init binds and dresses the controls once, and
 * the panel is reused at each opening. mayOpen is cleared on opening and set again by a delayed
 * callback after closing. Right clicks on the cutoff knobs reach mouseUp through a mouse listener
 * and lead to the slope and resonance menu.
 */
#include "ui/sampleview/ControlsDropdown.h"

#include "controller/AppActions.h"
#include "state/AudioFiltersState.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/sampleview/CallbackComponent.h"
#include "ui/kit/Icons.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    constexpr int calloutOffsetX = -42, calloutOffsetY = 111, panelInset = 10;
    constexpr int toggleTickColourId = 8038, toggleBackgroundColourId = 8039;
} // namespace

ControlsDropdown::ControlsDropdown()
    : iconNormal (Icons::create ("FX_icn", juce::Colours::white)),
      iconHover (Icons::create ("FX_icn", juce::Colour (hoverColour)))
{
    setSize (buttonWidth, rowHeight);
    setTooltip (TRANS ("Show sample effects"));
    // Blocks until the menu closes and returns the chosen id, or 0 when it was dismissed.
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.showMenu (juce::PopupMenu::Options()); };
}

ControlsDropdown::~ControlsDropdown()
{
    // The box closes asynchronously and can outlive this object, so it must first drop the
    // look-and-feel owned here.
    if (auto* box = callOut.getComponent())
    {
        box->setLookAndFeel (nullptr);
        box->dismiss();
    }
    // The panel is a member, so the box's content must not keep it as a child.
    if (auto* parent = panel.getParentComponent())
        parent->removeChildComponent (&panel);
}

void ControlsDropdown::init()
{
    // Comes first: it installs names and handlers, some of which are replaced below.
    setupControls (actions);
    gain.control.interactionEnded = [this]
    {
        if (auto* sampler = actions->getModel().getSamplerState())
            sampler->sendChangeMessage();
    };
    fadeIn.control.setName ("Fade In");
    fadeOut.control.setName ("Fade Out");

    panel.addAndMakeVisible (panelBackground);
    for (juce::Component* c : { (juce::Component*) &gain.control, (juce::Component*) &fadeIn.control, (juce::Component*) &fadeOut.control,
                                (juce::Component*) &filter.button, (juce::Component*) &lowPass.control, (juce::Component*) &highPass.control,
                                (juce::Component*) &divider1, (juce::Component*) &divider2 })
        panel.addAndMakeVisible (c);
    panel.setSize (panelWidth, panelHeight);
    panelBackground.setBounds (0, 0, panelWidth, panelHeight);
    layOutPanel();

    const struct
    {
        RotaryScrubControl& knob;
        const char* tooltip;
        const char* title;
        const char* text;
    } knobs[] = {
        { gain.control, "Sample gain", "Sample Gain", "Increase or decrease sample gain." },
        { fadeIn.control, "Fade in time", "Fade In Time", "Sets fade in time. Fade starts at sample start flag." },
        { fadeOut.control, "Fade out time", "Fade Out Time", "Sets fade out time. Fade ends at sample end flag." },
        { lowPass.control, "Low pass filter", "Low Pass Filter",
          "Sets cutoff frequency for low pass filter. Right click to choose between 6dB and 12dB resonant filter type." },
        { highPass.control, "High pass filter", "High Pass Filter",
          "Sets cutoff frequency for high pass filter. Right click to choose between 6dB and 12dB resonant filter type." },
    };
    for (const auto& k : knobs)
    {
        k.knob.setLargeStyle (false);
        k.knob.actions = actions;
        k.knob.setTooltip (TRANS (k.tooltip));
        k.knob.setHelpText (TRANS (k.title), TRANS (k.text));
        k.knob.nameColour = juce::Colour (panelTextColour);
        k.knob.disabledValueColour = juce::Colour (panelTextColour);
    }
    filter.button.actions = actions;
    filter.button.setTooltip (TRANS ("Filter enable"));
    filter.button.setHelpText (TRANS ("Filter Enable"), TRANS ("Turns high/low pass filters on and off for this sample."));
    // Separate from onValueChange, which setupControls uses for the unit's own message: this one
    // tells the selected sample's listeners once the interaction is over.
    for (auto* knob : { &lowPass.control, &highPass.control })
        knob->interactionEnded = [this]
        { actions->getModel().getSelectedSampleState()->sendChangeMessage(); };

    filter.button.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    filter.button.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    filter.button.setColour (toggleTickColourId, juce::Colour (panelTextColour));
    filter.button.setColour (toggleBackgroundColourId, juce::Colours::black);
    // Replaces the handler from setupControls, so it has to send the filter's message itself. It
    // also makes the cutoff knobs follow the switch, which setupControls arranged for the initial
    // state alone.
    filter.button.onClick = [this]
    {
        const auto on = filter.button.getToggleState();
        lowPass.control.setEnabled (on);
        highPass.control.setEnabled (on);
        actions->getModel().getSelectedSampleState()->sendChangeMessage();
        filter.sendChangeMessage();
    };

    // Brings the knobs' mouse events, including those of their child components, to the handlers
    // of this class, which therefore check eventComponent.
    lowPass.control.addMouseListener (this, true);
    highPass.control.addMouseListener (this, true);
}

void ControlsDropdown::layOutPanel()
{
    // One column; rows and gaps shrink once the panel's height runs out.
    auto area = juce::Rectangle<int> (panelInset, 5, panelWidth - 2 * panelInset, panelHeight - panelInset);
    // Cuts a strip off the top of what is left. The heights below add up to 146 of the 157 pixels
    // available, so each row gets its full size.
    const auto take = [&area] (int height)
    { return area.removeFromTop (height); };
    gain.control.setBounds (take (rowHeight));
    take (3);
    divider1.setBounds (take (1));
    take (6);
    fadeIn.control.setBounds (take (rowHeight));
    fadeOut.control.setBounds (take (rowHeight));
    take (3);
    divider2.setBounds (take (1));
    take (6);
    // The strip starts at x = 10; the switch is moved 3 pixels left of the knobs, at its full
    // width.
    filter.button.setBounds (take (15).withX (7));
    take (6);
    highPass.control.setBounds (take (rowHeight));
    lowPass.control.setBounds (take (rowHeight));
}

//==============================================================================
void ControlsDropdown::paint (juce::Graphics& g)
{
    const auto over = isMouseOver (true);
    g.setColour (juce::Colour (buttonColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
    const auto& icon = over ? iconHover : iconNormal;
    icon->drawWithin (g, { 5.0f, 4.0f, 13.0f, 13.0f }, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    VexaLookAndFeel::drawDropdownChevron (g, over, 25.0f, 8.0f, 10.0f, 5.0f, true, juce::Colour (chevronColour), juce::Colours::white);
}

void ControlsDropdown::mouseEnter (const juce::MouseEvent& e)
{
    // Events from the cutoff knobs arrive here too and must not show the button's help.
    if (e.eventComponent != this)
        return;
    repaint();
    showHelp (TRANS ("Effects Dropdown"), TRANS ("Show effect settings for this sample."));
}

void ControlsDropdown::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    repaint();
    clearHelp();
}

void ControlsDropdown::mouseUp (const juce::MouseEvent& e)
{
    // True when the press began on the knob or a child of it and the release is still inside the
    // knob, so dragging away cancels.
    const auto releasedOver = [&e] (juce::Component& knob)
    {
        return (e.eventComponent == &knob || knob.isParentOf (e.eventComponent))
               && knob.getLocalBounds().contains (e.getEventRelativeTo (&knob).getPosition());
    };
    // Handled first and left with a return, so a right click on the button itself does not open
    // the call-out.
    if (e.mods.isRightButtonDown())
    {
        if (releasedOver (lowPass.control))
            showFilterSettings (true);
        else if (releasedOver (highPass.control))
            showFilterSettings (false);
        return;
    }
    if (e.eventComponent == this && mayOpen.load())
        openCallOut();
}

void ControlsDropdown::showFilterSettings (bool lowPassFilter)
{
    auto* filters = actions->getModel().getAudioFiltersState();
    auto& slope = lowPassFilter ? filters->lowPassSlope : filters->highPassSlope;
    auto& resonance = lowPassFilter ? filters->lowPassRes : filters->highPassRes;
    // The button can be deleted while the menu is open, so nothing of it may be touched afterwards
    // before the check.
    juce::Component::SafePointer<ControlsDropdown> safeThis (this);
    const auto chosen = showFilterMenu (lowPassFilter ? "Low Pass" : "High Pass", filter.button.getToggleState(), slope.get(), resonance.get());
    if (safeThis == nullptr)
        return;
    applyFilterChoice (chosen, slope, resonance);
    filters->sendChangeMessage();
}

void ControlsDropdown::openCallOut()
{
    // callOut turns null when the box is deleted, but mayOpen stays false for another
    // reopenDelayMs, so both are tested.
    if (! mayOpen.load() || callOut != nullptr)
        return;

    // No box is left at this point, so the previous look-and-feel has no user and can be replaced.
    popupLookAndFeel = std::make_unique<EditMenuLookAndFeel> (juce::Colour (menuColour), false);

    // The box deletes its content when it closes: then, a moment later, the
    // button may open it again, unless the button is gone by then.
    juce::Component::SafePointer<ControlsDropdown> safeThis (this);
    auto content = std::make_unique<CallbackComponent> ([safeThis]
                                                        { juce::Timer::callAfterDelay (reopenDelayMs, [safeThis]
                                                                                       {
                                                                                             if (auto* dropdown = safeThis.getComponent())
                                                                                                 dropdown->mayOpen.store (true); }); });
    panel.setVisible (true);
    content->addAndMakeVisible (panel);
    // The content is smaller than the panel, 100 by 137 against 120 by 167. With the panel moved
    // to (-10, -10) below, it sticks out 10 pixels at the left, top and right and 20 at the
    // bottom, and unclipped painting lets that margin show.
    content->setBounds (panel.getX() + panelInset, panel.getY() + panelInset, juce::jmax (panelWidth - 2 * panelInset, 0),
                        juce::jmax (panelHeight - 3 * panelInset, 0));
    content->setPaintingIsUnclipped (true);
    panel.setTopLeftPosition (-panelInset, -panelInset);

    const auto screen = getScreenPosition();
    // Without a parent component the target is in screen coordinates: a single point 42 pixels
    // left of and 111 below the button's top left corner.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content),
                                                        { screen.x + calloutOffsetX, screen.y + calloutOffsetY, 1, 1 }, nullptr);
    box.setLookAndFeel (popupLookAndFeel.get());
    callOut = &box;
    mayOpen.store (false);
}

//==============================================================================
juce::PopupMenu ControlsDropdown::createFilterMenu (const juce::String& title, bool enabled, bool is12dB, float resonance)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (title);
    menu.addItem (sixDbId, "6dB/Oct", enabled, ! is12dB);
    juce::PopupMenu resonances;
    resonances.addSectionHeader ("Resonance");
    // The three bands meet without a gap or overlap, so a value other than the presets still gets
    // one tick: 2.5 shows as Medium. With the 6 dB slope none is ticked.
    resonances.addItem (lowResonanceId, "Low", enabled, is12dB && resonance <= 1.0f);
    resonances.addItem (mediumResonanceId, "Medium", enabled, is12dB && 1.0f < resonance && resonance < 3.0f);
    resonances.addItem (highResonanceId, "High", enabled, is12dB && resonance >= 3.0f);
    menu.addSubMenu ("12dB/Oct", resonances, enabled, nullptr, is12dB);
    return menu;
}

void ControlsDropdown::applyFilterChoice (int chosenId, juce::CachedValue<bool>& slope, juce::CachedValue<float>& resonance)
{
    switch (chosenId)
    {
        case sixDbId:
            // The resonance stays as stored, since only the 12 dB choices set it.
            slope = false;
            break;
        case lowResonanceId:
            slope = true;
            resonance = lowResonance;
            break;
        case mediumResonanceId:
            slope = true;
            resonance = mediumResonance;
            break;
        case highResonanceId:
            slope = true;
            resonance = highResonance;
            break;
        // A dismissed menu gives 0 and leaves both settings as they were.
        default:
            break;
    }
}

int ControlsDropdown::showFilterMenu (const juce::String& title, bool enabled, bool is12dB, float resonance)
{
    auto menu = createFilterMenu (title, enabled, is12dB, resonance);
    return showMenu (menu);
}

} // namespace vexa
