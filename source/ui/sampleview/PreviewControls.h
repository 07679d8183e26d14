#pragma once

#include "ui/sampleview/PreviewButton.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/ThreeDots.h"
#include "state/SettingsState.h"

namespace vexa
{

class HostState;
class SamplerState;
class SettingsState;

// The preview transport of the sample view: play/stop, the "Transport Loop"
// toggle and the dots opening the launch-quantise menu ("QUANTIZE PREVIEW",
// with "Retrigger"). Follows the HOST, SAMPLER and SETTINGS state.
// Message thread.
class PreviewControls : public ActionComponent,
                        public juce::ChangeListener
{
public:
    PreviewControls();
    ~PreviewControls() override;

    void init() override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The menu's choice (0 dismissed); the menu's caller or a test hands it in.
    void applyQuantiseChoice (int chosenId);
    // Shows the menu synchronously; tests replace it.
    std::function<int (juce::PopupMenu&, juce::Component& dots)> showMenu;

    PreviewButton& getPreviewButton() noexcept { return previewButton; }
    IconButton& getLoopButton() noexcept { return loopButton; }
    ThreeDots& getQuantiseDots() noexcept { return quantiseDots; }
    // 0 available, 1 menu open, 2 unavailable.
    int getDotsState() const noexcept { return quantiseDots.getState(); }

    static constexpr int retriggerId = 10;
    static constexpr const char* menuTitle = "QUANTIZE PREVIEW";

private:
    void setDotsState (int state);
    void updatePlayStop();
    void openQuantiseMenu();

    ThreeDots quantiseDots;
    PreviewButton previewButton;
    IconButton loopButton;
    HostState* host = nullptr;
    SamplerState* sampler = nullptr;
    juce::SharedResourcePointer<SettingsState> settingsHolder;
    SettingsState* settings = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewControls)
};

} // namespace vexa
