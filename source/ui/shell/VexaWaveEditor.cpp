/*
 * Builds the plug-in window, lends pointers to its own members to the controller in one structure,
 * and withdraws them when the window is destroyed.
 */
#include "ui/shell/VexaWaveEditor.h"

#include "controller/AppActions.h"
#include "controller/StartupReport.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/LayoutState.h"

namespace vexa
{

VexaWaveEditor::VexaWaveEditor (TonalithPluginProcessor& p, AppActions& c)
    : juce::AudioProcessorEditor (p),
      controller (&c)
{
    addAndMakeVisible (startupScreen);
    addChildComponent (modalBox);
    // The start-up can be under way before the window exists, so the present status is fetched
    // once here.
    startupScreen.startupStatusChanged (c.getStartupReport().getStatus());
    setSize (LayoutState::defaultWidth, LayoutState::defaultHeight);

    services.editor = this;
    services.modals = &modalBox;
    services.questions = &questionBox;
    services.toasts = &toasts;
    services.startupScreen = &startupScreen;
    c.attachEditor (services);
}

VexaWaveEditor::~VexaWaveEditor()
{
    // The weak reference is null if the controller was deleted first.
    if (auto* c = controller.get())
        c->detachEditor (services);
}

void VexaWaveEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VexaWaveEditor::resized()
{
    // removeFromBottom() cuts a temporary, so the modal box below still gets the whole area.
    startupScreen.setBounds (getLocalBounds().removeFromBottom (40));
    modalBox.setBounds (getLocalBounds());
}

} // namespace vexa
