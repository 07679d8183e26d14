#pragma once

#include "ui/shell/ActionComponent.h"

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

} // namespace vexa
