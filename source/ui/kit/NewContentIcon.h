#pragma once

#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The badge that tells of new store content: a green dot on a black disc.
// Paint only. Message thread.
class NewContentIcon : public juce::Component
{
public:
    NewContentIcon();

    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 colour = Palette::success;

private:
    std::unique_ptr<juce::Drawable> drawable;
};

} // namespace vexa
