/*
 * Sets up the help window's frame and hands a press of its close button to the owner's callback,
 * if any.
 */
#include "controller/HelpDocumentWindow.h"

namespace vexa
{

HelpDocumentWindow::HelpDocumentWindow (std::function<void()> onCloseButton)
    : juce::DocumentWindow (title, juce::Colour (background), juce::DocumentWindow::closeButton, true),
      onClose (std::move (onCloseButton))
{
}

void HelpDocumentWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();
}

} // namespace vexa
