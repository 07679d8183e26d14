#pragma once

#include "controller/QuestionBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The editor's question box until the shell's own takes its place: the
// framework's alert box, placed over the editor. Message thread.
class StandInQuestionBox : public QuestionBox
{
public:
    explicit StandInQuestionBox (juce::Component& editor)
        : editor (editor)
    {
    }

    void ask (const Question& question) override;

private:
    juce::Component& editor;
};

} // namespace vexa
