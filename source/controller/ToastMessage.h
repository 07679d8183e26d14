#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

// One toast for the editor's notification area.
struct ToastMessage
{
    enum Type : int
    {
        information = 1,
        success = 2,
        warning = 3,
        error = 4
    };

    static constexpr int autoCloseFlag = 0x1;
    static constexpr int firstButtonFlag = 0x4;
    static constexpr int secondButtonFlag = 0x8;

    int type = information;
    juce::String text;
    juce::String id;
    int flags = 0;
    juce::String firstButtonText;
    juce::String secondButtonText;
    // Called with the text of the button pressed.
    std::function<void (const juce::String& buttonText)> onAnswer;
};

} // namespace vexa
