/*
 * Draws a box with a plus sign, shows quick help through the controller, when there is one, while
 * the mouse is over it, and repaints as the mouse enters and leaves because paint picks its
 * colours by the mouse.
 */
#include "ui/kit/AddTagButton.h"

#include "controller/AppActions.h"
#include "controller/SearchActions.h"
#include "ui/kit/Palette.h"

namespace vexa
{

AddTagButton::AddTagButton() = default;

void AddTagButton::mouseEnter (const juce::MouseEvent&)
{
    if (actions != nullptr)
        actions->getSearchActions().setQuickHelp (helpTitle, helpText);
    repaint();
}

void AddTagButton::mouseExit (const juce::MouseEvent&)
{
    if (actions != nullptr && ! juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        actions->getSearchActions().setQuickHelp ({}, {});
    repaint();
}

void AddTagButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick != nullptr)
        onClick();
}

void AddTagButton::paint (juce::Graphics& g)
{
    juce::Path box;
    box.addRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, static_cast<float> (getWidth()) - 3.0f),
                             juce::jmax (0.0f, static_cast<float> (getHeight()) - 3.0f), 2.0f);
    g.setColour (fillColour);
    g.fillPath (box);
    const auto over = isMouseOver();
    g.setColour (over ? juce::Colour (Palette::hover) : findColour (juce::ListBox::outlineColourId));
    g.strokePath (box, juce::PathStrokeType (1.0f));
    g.setColour (over ? juce::Colour (Palette::hover) : juce::Colours::white);
    const auto w = getWidth(), h = getHeight();
    // With plusSize 8 in a 20 by 20 button the bars are 8 by 2 at (6, 9) and 2 by 8 at (9, 6),
    // crossing at the centre.
    g.fillRect (w / 2 - plusSize / 2, h / 2 - 1, plusSize, 2);
    g.fillRect (w / 2 - 1, h / 2 - plusSize / 2, 2, plusSize);
}

} // namespace vexa
