/*
 * A toggle button with two looks, JUCE's standard one and a set of power icons, that also
 * publishes its help text through the shared layout state while the mouse is over it. Texts given
 * to `setHelpText` are only stored and reach the layout state on the next mouse enter.
 */
#include "ui/sampleview/PowerButton.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"

namespace vexa
{

PowerButton::PowerButton()
    : juce::ToggleButton ("Filter")
{
    // The order must match the index computed in `paintButton`: off, off hovered, on, on hovered.
    const juce::uint32 colours[] = { offColour, offHoverColour, onColour, onHoverColour };
    for (size_t i = 0; i < pictures.size(); ++i)
        pictures[i] = Icons::create ("power_icn", juce::Colour (colours[i]));
}

void PowerButton::setIconStyle (bool shouldUseIcon)
{
    iconStyle = shouldUseIcon;
    repaint();
}

void PowerButton::setHelpText (const juce::String& title, const juce::String& text)
{
    helpTitle = title;
    helpText = text;
}

void PowerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (! iconStyle)
    {
        juce::ToggleButton::paintButton (g, highlighted, down);
        return;
    }
    // On adds 2 and hover adds 1, so a hovered button that is on takes picture 3.
    const auto& picture = pictures[(getToggleState() ? 2u : 0u) + (highlighted ? 1u : 0u)];
    picture->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
}

void PowerButton::writeHelp (const juce::String& title, const juce::String& text)
{
    if (actions == nullptr)
        return;
    if (auto* layout = actions->getModel().getLayoutState())
    {
        layout->helpParameter = title;
        layout->helpText = text;
    }
}

void PowerButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseEnter (e);
    writeHelp (helpTitle, helpText);
}

void PowerButton::mouseExit (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit (e);
    // While the left button is held the help stays, even when a drag leaves the button.
    if (! juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        writeHelp ({}, {});
}

} // namespace vexa
