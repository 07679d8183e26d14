#pragma once

#include "ui/sampleview/PanelMenu.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/LeftClickOnly.h"

namespace vexa
{

class SamplerState;

// The target key of the pitch panel: a tick box that says whether a target
// key is in use, the key's name and a chevron; a click opens the menu of the
// twelve keys. Message thread.
class KeyDropdown : public ActionComponent,
                    public juce::SettableTooltipClient
{
public:
    KeyDropdown();
    ~KeyDropdown() override;

    void init() override;

    // Enables the dropdown and its tick box with the tooltip that says why.
    void setKeyAvailable (bool available);
    // Shows whether a target key is in use (no notification).
    void showTargetKeyInUse (bool inUse);

    juce::ToggleButton& getTickBox() noexcept { return tickBox; }
    juce::String getKeyText() const { return label.getText(); }

    static constexpr int firstKeyId = 1001;
    static constexpr int keyIdBase = 1000;
    static constexpr int tickBoxWidth = 20;

    // Test seam: how the key menu is shown.
    PanelMenu::Runner runMenu = PanelMenu::showSynchronously;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;

private:
    static juce::String keyName (int key);
    void clearTargetKey();
    bool isHighlighted() const;

    LeftClickOnly<juce::ToggleButton> tickBox { {} };
    juce::Label label;
    SamplerState* samplerState = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyDropdown)
};

} // namespace vexa
