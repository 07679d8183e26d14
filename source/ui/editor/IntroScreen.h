#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// A picture button that swaps to its hover image under the mouse.
// Message thread.
class IntroIcon : public juce::Button
{
public:
    IntroIcon (std::unique_ptr<juce::Drawable> normal, std::unique_ptr<juce::Drawable> hover);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> normal, hover;
};

// The first-run screen, covering the window while the library has no source:
// add a folder of samples or log in to the store account. Message thread.
class IntroScreen : public ActionComponent
{
public:
    IntroScreen();

    void init() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

    juce::Button& getCloseButton() noexcept { return closeButton; }
    IntroIcon& getAccountIcon() noexcept { return accountIcon; }
    IntroIcon& getFolderIcon() noexcept { return folderIcon; }
    juce::Component& getLogo() noexcept { return *logo; }

    static constexpr float designWidth = 1111.0f, designHeight = 648.0f;
    static constexpr juce::uint32 backgroundColour = Palette::dark;
    static constexpr juce::uint32 greyColour = Palette::dimGrey;
    static constexpr juce::uint32 hoverColour = Palette::accent;

private:
    void drawCentred (juce::Graphics&, const juce::String& text, float centreX, float baseline);

    // The close cross; a framework shape button until the chips' cross is shared.
    juce::ShapeButton closeButton { "close", juce::Colour (Palette::grey99), juce::Colours::white, juce::Colours::white };
    std::unique_ptr<juce::Drawable> logo;
    IntroIcon accountIcon, folderIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IntroScreen)
};

} // namespace vexa
