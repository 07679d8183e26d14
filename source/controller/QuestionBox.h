#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

// A question in the editor's modal box: title, body text, the two buttons
// and what happens when it closes (true for the OK button).
struct Question
{
    static constexpr int okCancelWarningFlags = 0x13;

    juce::String title;
    juce::String body;
    int flags = okCancelWarningFlags;
    juce::String okText;
    juce::String cancelText;
    int width = 540;
    int minHeight = 195;
    std::function<void (bool ok)> onClose;
};

// The open editor's modal question box, lent through EditorServices. Message thread.
class QuestionBox
{
public:
    virtual ~QuestionBox() = default;
    // Shows the question; onClose runs once when the user answers.
    virtual void ask (const Question& question) = 0;
};

} // namespace vexa
