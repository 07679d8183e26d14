#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

// The 4-px divider between the side panel and the browser; a click opens or
// closes the side panel. It draws its handle beyond its own width. Message
// thread.
class Collapser : public juce::Component
{
public:
    Collapser();

    std::function<void()> onClick;

    void setOpen (bool shouldBeOpen);
    bool isOpen() const noexcept { return open; }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr juce::uint32 colour = 0xff333333;
    static constexpr juce::uint32 tabColour = 0xff171717;

private:
    bool open = true;
    std::unique_ptr<juce::Drawable> handle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Collapser)
};

} // namespace vexa
