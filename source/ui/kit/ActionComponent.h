#pragma once

#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

class AppActions;

// The base of nearly every view. A view is built in two steps: its
// constructor makes its children without touching the controller; its parent
// later hands it the instance's controller and calls init() once, where the
// view binds itself to the model. Message thread only.
class ActionComponent : public juce::Component
{
public:
    ActionComponent();
    ~ActionComponent() override;

    // Binds the view to the model; runs once, after `actions` is set.
    virtual void init() {}

    // Hands `child` this view's controller, runs its init(), then adds it
    // (visible when asked) at the z-order given.
    void addAndInitialise (ActionComponent& child, int zOrder = -1, bool visible = true);
    // Hands `child` the controller and runs its init() without adding it.
    static void setActionsAndInit (ActionComponent& child, AppActions* controller);

    AppActions* getActions() const noexcept { return actions; }

    // Context help: writes the pair the help view shows; views without a
    // controller write nothing.
    void showHelp (const juce::String& title, const juce::String& text);
    // Clears the help unless the left button is held (a drag keeps it).
    void clearHelp();

    juce::ApplicationCommandTarget* nextCommandTarget = nullptr;

protected:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    AppActions* actions = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActionComponent)
};

} // namespace vexa
