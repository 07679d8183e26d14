/*
 * Checks that a view gets its controller before its init runs, and that hover help goes through
 * that controller into the shared layout state. A parent is bound with setActionsAndInit and
 * passes its controller on through addAndInitialise, which also makes the child's parent link. The
 * help test reads helpParameter and helpText back from the model behind the controller, so it sees
 * what showHelp and clearHelp really wrote. The last test needs no controller and covers the
 * parent links when a view dies.
 */
#include "ui/kit/ActionComponent.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // Notes whether the controller was there at the moment init ran. Asking getActions() after the
    // fact would also pass if the controller came too late.
    struct CountingView : ActionComponent
    {
        void init() override
        {
            ++inits;
            sawActions = getActions() != nullptr;
        }
        int inits = 0;
        bool sawActions = false;
    };
}

TEST (ActionComponent, ChildrenGetTheControllerBeforeTheirInitAndOnlyOnce)
{
    AppActions actions (nullptr);
    CountingView parent, child, hidden;
    ActionComponent::setActionsAndInit (parent, &actions);
    EXPECT_EQ (parent.inits, 1);

    parent.addAndInitialise (child);
    // The false leaves this child invisible. It must be initialised exactly once all the same, so
    // init may not depend on a view being shown.
    parent.addAndInitialise (hidden, -1, false);
    for (auto* view : { &child, &hidden })
    {
        EXPECT_EQ (view->inits, 1);
        EXPECT_TRUE (view->sawActions);
        EXPECT_EQ (view->getParentComponent(), &parent);
    }
    EXPECT_TRUE (child.isVisible());
    EXPECT_FALSE (hidden.isVisible());
}

TEST (ActionComponent, HelpIsWrittenOnlyWithAControllerAndKeptWhileTheButtonIsHeld)
{
    AppActions actions (nullptr);
    auto& layout = *actions.getModel().getLayoutState();
    layout.helpParameter = "";
    layout.helpText = "";

    // With no controller set, showHelp has no model to write to and must leave the layout's empty
    // help as it is.
    CountingView unbound;
    unbound.showHelp ("Gain", "Changes the level.");
    EXPECT_EQ (layout.helpParameter.get(), "");

    CountingView bound;
    ActionComponent::setActionsAndInit (bound, &actions);
    bound.showHelp ("Gain", "Changes the level.");
    EXPECT_EQ (layout.helpParameter.get(), "Gain");
    EXPECT_EQ (layout.helpText.get(), "Changes the level.");

    // currentModifiers is static in JUCE, so this fakes a held left button for the whole process.
    // It is set back to no modifiers below, both to let clearHelp work and to keep later tests
    // from seeing a held button.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    bound.clearHelp();
    EXPECT_EQ (layout.helpParameter.get(), "Gain") << "a drag out of the control keeps its help";

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    bound.clearHelp();
    EXPECT_EQ (layout.helpParameter.get(), "");
    EXPECT_EQ (layout.helpText.get(), "");
}

TEST (ActionComponent, DestroyingAViewLeavesEveryFormerChildWithoutAParent)
{
    // The children are declared outside the inner block so that they outlive their parent and can
    // be asked for it afterwards.
    juce::Component first, second;
    {
        ActionComponent parent;
        parent.addAndMakeVisible (first);
        parent.addAndMakeVisible (second);
    }
    EXPECT_EQ (first.getParentComponent(), nullptr);
    EXPECT_EQ (second.getParentComponent(), nullptr);
}

} // namespace vexa
