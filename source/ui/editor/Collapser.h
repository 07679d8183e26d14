#pragma once

#include "ui/kit/Palette.h"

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

    static constexpr juce::uint32 colour = Palette::lighter;
    static constexpr juce::uint32 tabColour = Palette::dark;

private:
    bool open = true;
    std::unique_ptr<juce::Drawable> handle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Collapser)
};

} // namespace vexa
