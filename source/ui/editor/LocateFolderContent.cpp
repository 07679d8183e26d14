/*
 * Builds the body the missing-folder dialogs share and fits it to its message. The constructor
 * sets a provisional layout; setMessage() then measures the wrapped text, resizes the content and
 * moves the button row to follow.
 */
#include "ui/editor/LocateFolderContent.h"

#include "controller/AppActions.h"

namespace vexa
{

LocateFolderContent::LocateFolderContent (AppActions* controller, bool withRemove)
    : buttons (withRemove),
      actions (controller)
{
    setSize (contentWidth, 180);

    messageLabel.setBounds (10, 10, messageWidth, 130);
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (messageColour));
    messageLabel.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
    messageLabel.setJustificationType (juce::Justification::topLeft);
    messageLabel.setBorderSize ({});
    // A scale of 1 forbids squeezing the letters to fit a line, which would make the text differ
    // from what setMessage() measures.
    messageLabel.setMinimumHorizontalScale (1.0f);
    messageLabel.setWantsKeyboardFocus (false);
    addAndMakeVisible (messageLabel);

    buttons.setTopLeftPosition (contentWidth - buttons.getWidth(), 140);
    addAndMakeVisible (buttons);
}

void LocateFolderContent::setMessage (const juce::String& message)
{
    messageLabel.setText (message, juce::dontSendNotification);

    // Stays 0 for an empty message, giving a box 90 px high with the buttons at y 50.
    auto textHeight = 0;

    if (message.isNotEmpty())
    {
        juce::AttributedString text;
        text.append (message, fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
        text.setJustification (juce::Justification::left);
        text.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (text, (float) messageWidth);
        textHeight = (int) std::ceil (layout.getHeight());
    }

    // A text 40 px high gives a box of 130 with the buttons at y 90, 40 px below the end of the
    // text, which starts at y 10.
    setSize (contentWidth, textHeight + 90);
    buttons.setTopLeftPosition (contentWidth - buttons.getWidth(), textHeight + 50);
}

void LocateFolderContent::hideOverlay()
{
    if (actions != nullptr)
        if (auto* overlay = actions->getModals())
            overlay->hide();
}

} // namespace vexa
