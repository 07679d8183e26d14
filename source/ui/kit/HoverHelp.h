#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

// Context help of a settings control: over writes the title and sentence,
// back to normal clears them, a press writes nothing (the help stays while
// the button is held). Nothing is written while `owner` has no controller.
inline void showHelpOnHover (juce::Button& button, ActionComponent& owner, const juce::String& title,
                             const juce::String& sentence)
{
    button.onStateChange = [&button, &owner, title, sentence]
    {
        if (owner.getActions() == nullptr)
            return;
        if (button.getState() == juce::Button::buttonOver)
            owner.showHelp (title, sentence);
        else if (button.getState() == juce::Button::buttonNormal)
            owner.showHelp ({}, {});
    };
}

// One control's tooltip and context help.
struct ControlHelp
{
    juce::Button& button;
    const char* tooltip;
    const char* title;
    const char* sentence;
};

// Gives each control its tooltip (translated) and its help on hover.
inline void describeControls (ActionComponent& owner, std::initializer_list<ControlHelp> controls)
{
    for (const auto& control : controls)
    {
        control.button.setTooltip (TRANS (control.tooltip));
        showHelpOnHover (control.button, owner, control.title, control.sentence);
    }
}

} // namespace vexa
