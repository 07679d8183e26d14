#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// What the start-up tells the instance's open editor through the start-up
// screen it lends in EditorServices: each status as it changes, and the one
// alert of a failed start-up. Message thread.
class StartupScreen
{
public:
    virtual ~StartupScreen() = default;

    virtual void startupStatusChanged (const juce::String& status) = 0;
    // A warning alert with one button.
    virtual void showStartupAlert (const juce::String& title, const juce::String& message,
                                   const juce::String& buttonText) = 0;
};

} // namespace vexa
