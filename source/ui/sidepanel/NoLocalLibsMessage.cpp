/*
 * Paints one centred notice across its whole area and answers a mouse release by asking for the
 * account panel.
 */
#include "ui/sidepanel/NoLocalLibsMessage.h"

#include "controller/AppActions.h"
#include "controller/WindowCommands.h"
#include "ui/kit/Palette.h"

namespace vexa
{

void NoLocalLibsMessage::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::grey99));
    g.setFont ((*fonts)[EmbeddedFonts::ralewayRegular].withHeight (18.0f));
    // A minimum scale of 1.0 lets the text wrap, up to ten lines, but not be squeezed narrower.
    g.drawFittedText (TRANS (text), getLocalBounds(), juce::Justification::centred, 10, 1.0f);
}

void NoLocalLibsMessage::mouseUp (const juce::MouseEvent&)
{
    if (actions != nullptr)
        actions->getWindowCommands().showAccountPanel();
}

} // namespace vexa
