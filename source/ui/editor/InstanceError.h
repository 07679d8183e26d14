#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The notice a refused instance shows over its whole editor instead of its
// user interface: the plug-in already runs in another process, with advice
// for the two hosts that run plug-ins in processes of their own by setting.
// Message thread only.
class InstanceError : public juce::Component
{
public:
    InstanceError();
    ~InstanceError() override;

    // Set by the editor from the host it runs in; with both set only the
    // Bitwig advice shows.
    void setBitwig (bool isBitwig);
    void setReaper (bool isReaper);

    // The body as shown: two lines, plus the host's advice on a line of its own.
    juce::String getBodyText() const;

    // Areas of the layout, for a component of the current size.
    juce::Rectangle<int> getWarningIconArea() const;
    juce::Rectangle<int> getHeadingArea() const;
    juce::Rectangle<int> getBodyArea() const;
    juce::Rectangle<int> getLogoBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr const char* heading = "Instance type mismatch.";
    static constexpr const char* firstLine = "You should not mix versions of the Tonalith.";
    static constexpr const char* secondLine = "eg. do not run the stand alone and a plugin at the same time.";
    static constexpr const char* bitwigAdvice =
        "In Bitwig you must also use the correct setting.  Using the \"By manufacturer\" or \"By plug-in\" "
        "plug-in hosting mode is recommended for Tonalith.";
    static constexpr const char* reaperAdvice =
        "In Reaper you must also use the correct setting.  Disable bridging/firewalling for Tonalith is recommended.";

    static constexpr juce::uint32 backgroundColour = Palette::dark;
    static constexpr juce::uint32 textColour = Palette::white;
    static constexpr juce::uint32 warningColour = Palette::error;
    static constexpr float headingHeight = 18.0f;
    static constexpr int textMargin = 38;
    static constexpr int logoSize = 200;
    static constexpr int iconSize = 28;

private:
    std::unique_ptr<juce::Drawable> warningIcon;
    std::unique_ptr<juce::Drawable> logo;
    bool bitwig = false;
    bool reaper = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceError)
};

} // namespace vexa
