/*
 * Turns a toast into one asynchronous alert box: its flags pick the buttons, its type the icon,
 * and the text of the answered button goes back through the toast's callback.
 */
#include "ui/shell/StandInToasts.h"

namespace vexa
{

void StandInToasts::showToast (const ToastMessage& toast)
{
    juce::StringArray buttons;

    if ((toast.flags & ToastMessage::firstButtonFlag) != 0)
        buttons.add (toast.firstButtonText);

    if ((toast.flags & ToastMessage::secondButtonFlag) != 0)
        buttons.add (toast.secondButtonText);

    // A toast with neither flag still needs a button to close it; its callback then receives the
    // translated "OK".
    if (buttons.isEmpty())
        buttons.add (juce::translate ("OK"));

    auto options = juce::MessageBoxOptions()
                       .withIconType (toast.type == ToastMessage::warning ? juce::MessageBoxIconType::WarningIcon
                                                                          : juce::MessageBoxIconType::InfoIcon)
                       .withMessage (toast.text)
                       .withAssociatedComponent (&editor);

    for (const auto& text : buttons)
        options = options.withButton (text);

    // The framework numbers the buttons 1, 2, ... and the last one 0.
    juce::AlertWindow::showAsync (options, [onAnswer = toast.onAnswer, buttons] (int result)
                                  {
        if (onAnswer == nullptr)
            return;

        // With two buttons, result 1 gives index 0 and result 0 gives index 1; with one button,
        // result 0 gives index 0.
        const auto index = result == 0 ? buttons.size() - 1 : result - 1;
        onAnswer (buttons[index]); });
}

} // namespace vexa
