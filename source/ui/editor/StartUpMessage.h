#pragma once

#include "controller/StartupScreen.h"
#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

// What an instance's window shows while the instance starts: "Starting
// up...", the current start-up status and a spinner. The editor repaints it
// on its start-up poll; the controller tells it of each status and of a
// failed start-up's alert. Message thread.
class StartUpMessage : public juce::Component,
                       public StartupScreen
{
public:
    // `status` reads the controller's current start-up status.
    explicit StartUpMessage (std::function<juce::String()> status);

    void startupStatusChanged (const juce::String& status) override;
    void showStartupAlert (const juce::String& title, const juce::String& message,
                           const juce::String& buttonText) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr const char* title = "Starting up...";

    juce::Rectangle<int> getStatusArea() const;
    juce::Rectangle<int> getSpinnerArea() const;

private:
    std::function<juce::String()> status;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    std::unique_ptr<juce::Drawable> logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartUpMessage)
};

} // namespace vexa
