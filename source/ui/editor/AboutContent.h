#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/OKButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The credits of the About box rising slowly through a window, then starting
// over from below. Message thread.
class AboutScroller : public juce::Component,
                      public juce::Timer
{
public:
    explicit AboutScroller (const juce::String& credits);

    void timerCallback() override;

    float getPosition() const noexcept { return position; }
    juce::Component& getInner() noexcept { return inner; }
    juce::Label& getCreditsLabel() noexcept { return creditsLabel; }

    static constexpr int tickMs = 90;
    static constexpr float loopLength = 300.0f;
    static constexpr int startY = 125;

private:
    juce::Component inner;
    // The maker's logo; the drawable stands in until the shared logo widget is there.
    std::unique_ptr<juce::Drawable> logo;
    juce::Label creditsLabel;
    float position = 0.0f;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
};

// The About box: the version, the scrolling credits and an OK button that
// closes the modal box it is shown in. Message thread.
class AboutContent : public juce::Component
{
public:
    // `wrapperType` the plug-in format (juce::AudioProcessor::WrapperType).
    AboutContent (juce::Component* modalBox, std::function<void()> close, int wrapperType);

    static juce::String creditsFor (int wrapperType);

    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    AboutScroller& getScroller() noexcept { return scroller; }
    juce::Button& getOkButton() noexcept { return okButton; }

    static constexpr const char* version = "1.5.2";
    static constexpr int width = 330, height = 180;

private:
    juce::Label versionLabel;
    AboutScroller scroller;
    OKButton okButton;
    juce::Component::SafePointer<juce::Component> modals;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutContent)
};

} // namespace vexa
