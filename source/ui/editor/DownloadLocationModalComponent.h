#pragma once

#include "ui/kit/ActionComponent.h"

#include <functional>

namespace vexa
{

class SettingsState;

// The first-time download-location question's content: the current folder,
// a "Choose..." button and, after a refused choice, the reason in red.
// Message thread.
class DownloadLocationModalComponent : public ActionComponent
{
public:
    DownloadLocationModalComponent();
    ~DownloadLocationModalComponent() override;

    // Runs the chooser; true when the folder chosen was refused.
    std::function<bool()> onChoose;

    void init() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isLocationInvalid() const noexcept { return locationInvalid; }
    juce::TextButton& getChooseButton() noexcept { return chooseButton; }

private:
    juce::TextButton chooseButton { "Choose..." };
    bool locationInvalid = false;
    juce::SharedResourcePointer<SettingsState> settings;
};

} // namespace vexa
