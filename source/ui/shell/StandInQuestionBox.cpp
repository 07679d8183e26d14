/*
 * Turns a question into an asynchronous two-button alert and reports the answer as a bool. The
 * question's handler is copied into the callback because ask returns before the user answers.
 */
#include "ui/shell/StandInQuestionBox.h"

namespace vexa
{

void StandInQuestionBox::ask (const Question& question)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (question.title)
                             .withMessage (question.body)
                             .withButton (question.okText.isNotEmpty() ? question.okText : juce::translate ("OK"))
                             .withButton (question.cancelText.isNotEmpty() ? question.cancelText
                                                                           : juce::translate ("Cancel"))
                             .withAssociatedComponent (&editor);

    // The answer reaches the controller through the question's own handler,
    // which checks that its receiver still stands.
    juce::AlertWindow::showAsync (options, [onClose = question.onClose] (int result)
                                  {
        // Result 1 is the first button added, OK; any other result is reported as false.
        if (onClose != nullptr)
            onClose (result == 1); });
}

} // namespace vexa
