/*
 * Collects four ticks into one choice and passes it to the confirm handler when OK is clicked;
 * cancelling calls the other handler without a choice. Each toggle that can enable OK re-evaluates
 * the button whenever its state changes.
 */
#include "ui/sidepanel/RestoreTagsContent.h"

namespace vexa
{

RestoreTagsContent::RestoreTagsContent (std::function<void (const TagManagementChoice&)> confirm,
                                        std::function<void()> cancel)
    : onConfirm (std::move (confirm)),
      onCancel (std::move (cancel))
{
    restoreFactoryToggle.setToggleState (true, juce::dontSendNotification);
    restoreUserToggle.setToggleState (true, juce::dontSendNotification);
    rescanToggle.setToggleState (true, juce::dontSendNotification);
    deleteUserToggle.setToggleState (false, juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> { &restoreFactoryToggle, &restoreUserToggle,
                                                                 &rescanToggle, &deleteUserToggle, &okButton,
                                                                 &cancelButton })
        addAndMakeVisible (child);

    restoreFactoryToggle.onStateChange = [this]
    { updateOkButton(); };
    // The opposite toggle is cleared silently, so its own handler does not run; the OK button is
    // therefore updated here. The delete toggle mirrors this.
    restoreUserToggle.onStateChange = [this]
    {
        if (restoreUserToggle.getToggleState() && deleteUserToggle.getToggleState())
            deleteUserToggle.setToggleState (false, juce::dontSendNotification);
        updateOkButton();
    };
    deleteUserToggle.onStateChange = [this]
    {
        if (deleteUserToggle.getToggleState() && restoreUserToggle.getToggleState())
            restoreUserToggle.setToggleState (false, juce::dontSendNotification);
        updateOkButton();
    };
    okButton.onClick = [this]
    {
        TagManagementChoice choice;
        choice.restoreFactory = restoreFactoryToggle.getToggleState();
        choice.restoreUser = restoreUserToggle.getToggleState();
        choice.rescan = rescanToggle.getToggleState();
        choice.deleteUser = deleteUserToggle.getToggleState();
        // The answer may close (and replace) this content: copy the handler.
        if (auto confirmWith = onConfirm)
            confirmWith (choice);
    };
    // Copied before the call for the same reason as the confirm handler.
    cancelButton.onClick = [this]
    {
        if (auto cancelWith = onCancel)
            cancelWith();
    };

    setSize (width, height);
    // The initial ticks were set without notifications, so OK needs this first update.
    updateOkButton();
}

// Rescan does not count: with only that ticked, OK stays disabled.
void RestoreTagsContent::updateOkButton()
{
    okButton.setEnabled (restoreFactoryToggle.getToggleState() || restoreUserToggle.getToggleState()
                         || deleteUserToggle.getToggleState());
}

void RestoreTagsContent::resized()
{
    restoreFactoryToggle.setBounds (10, 10, 200, 16);
    restoreUserToggle.setBounds (10, 36, 200, 16);
    rescanToggle.setBounds (10, 62, 300, 16);
    deleteUserToggle.setBounds (10, 98, 200, 16);
    // With both buttons 80 wide, OK starts at 420 and Cancel at 330, which leaves a gap of 10
    // between them.
    okButton.setTopLeftPosition (width - okButton.getWidth(), 140);
    cancelButton.setTopLeftPosition (width - 10 - okButton.getWidth() - cancelButton.getWidth(), 140);
}

} // namespace vexa
