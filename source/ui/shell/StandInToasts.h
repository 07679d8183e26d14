#pragma once

#include "controller/ToastNotifications.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The editor's toasts until the shell's notification area takes their place:
// each toast in the framework's alert box, placed over the editor, with the
// toast's buttons. Message thread.
class StandInToasts : public ToastNotifications
{
public:
    explicit StandInToasts (juce::Component& editor)
        : editor (editor)
    {
    }

    void showToast (const ToastMessage& toast) override;

private:
    juce::Component& editor;
};

} // namespace vexa
