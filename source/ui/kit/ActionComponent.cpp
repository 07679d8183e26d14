#include "ui/kit/ActionComponent.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"

namespace vexa
{

ActionComponent::ActionComponent() = default;

ActionComponent::~ActionComponent()
{
    // Children go first, last child first, each told of its removal, so none
    // is left pointing at a parent that is half destroyed.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    actions = nullptr;
    nextCommandTarget = nullptr;
}

void ActionComponent::addAndInitialise (ActionComponent& child, int zOrder, bool visible)
{
    setActionsAndInit (child, actions);
    if (visible)
        child.setVisible (true);
    addChildComponent (child, zOrder);
}

void ActionComponent::setActionsAndInit (ActionComponent& child, AppActions* controller)
{
    child.actions = controller;
    child.init();
}

void ActionComponent::showHelp (const juce::String& title, const juce::String& text)
{
    if (actions == nullptr)
        return;
    if (auto* layout = actions->getModel().getLayoutState())
    {
        layout->helpParameter = title;
        layout->helpText = text;
    }
}

void ActionComponent::clearHelp()
{
    if (actions == nullptr || juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        return;
    showHelp ({}, {});
}

} // namespace vexa
