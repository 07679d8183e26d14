#pragma once

#include "controller/StartupScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The editor's start-up screen until the shell's own takes its place: the
// start-up's status as a line of text, and its alert in the framework's alert
// box. Message thread.
class StandInStartupScreen : public juce::Component,
                             public StartupScreen
{
public:
    StandInStartupScreen();

    void startupStatusChanged (const juce::String& status) override;
    void showStartupAlert (const juce::String& title, const juce::String& message,
                           const juce::String& buttonText) override;

    juce::String getStatus() const { return status; }
    void paint (juce::Graphics&) override;

private:
    juce::String status;
};

} // namespace vexa
