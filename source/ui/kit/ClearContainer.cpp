/*
 * Owns an optional button shown as its child, passes its own enabled state on to it and reports a
 * left click on itself through onClick.
 */
#include "ui/kit/ClearContainer.h"

namespace vexa
{

ClearContainer::ClearContainer() = default;

ClearContainer::~ClearContainer()
{
    if (button != nullptr)
        removeChildComponent (button.get());
}

void ClearContainer::setButton (std::unique_ptr<juce::Button> newButton)
{
    if (button != nullptr)
        removeChildComponent (button.get());
    button = std::move (newButton);
    if (button != nullptr)
    {
        // A button handed over while the container is disabled must start disabled, since
        // enablementChanged runs only on later changes.
        button->setEnabled (isEnabled());
        addAndMakeVisible (*button);
    }
}

void ClearContainer::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ClearContainer::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void ClearContainer::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick != nullptr)
        onClick (e);
}

void ClearContainer::enablementChanged()
{
    if (button != nullptr)
        button->setEnabled (isEnabled());
}

} // namespace vexa
