/*
 * Builds the form for restoring, rescanning and deleting tags, and hands the ticks to the confirm
 * callback as one TagManagementChoice. The click handlers keep restoring and deleting user tags
 * from being ticked together and refresh whether OK can be pressed.
 */
#include "ui/editor/RestoreTagsContent.h"

namespace vexa
{

RestoreTagsContent::RestoreTagsContent (std::function<void (const TagManagementChoice&)> onConfirm,
                                        std::function<void()> onCancel)
{
    setName ("RestoreTagsContent");
    // The rows hold references, so the loop below sets up the member boxes themselves.
    const struct
    {
        juce::ToggleButton& box;
        const char* text;
        juce::Rectangle<int> bounds;
        bool ticked;
    } boxes[] = {
        { restoreFactory, "Restore deleted factory tags", { 10, 10, 200, 16 }, true },
        { restoreUser, "Restore deleted user tags", { 10, 36, 200, 16 }, true },
        { rescan, "Rescan all libraries (may take some time)", { 10, 62, 300, 16 }, true },
        { deleteUser, "Permanently delete all user tags", { 10, 98, 200, 16 }, false },
    };
    for (const auto& b : boxes)
    {
        b.box.setButtonText (TRANS (b.text));
        b.box.setToggleState (b.ticked, juce::dontSendNotification);
        b.box.setBounds (b.bounds);
        addAndMakeVisible (b.box);
    }

    restoreFactory.onClick = [this]
    {
        updateOk();
        updateRescan();
    };
    restoreUser.onClick = [this]
    {
        // The box ticked last wins. The other is cleared without a notification, so its own click
        // handler does not run.
        if (restoreUser.getToggleState() && deleteUser.getToggleState())
            deleteUser.setToggleState (false, juce::dontSendNotification);
        updateOk();
        updateRescan();
    };
    deleteUser.onClick = [this]
    {
        if (deleteUser.getToggleState() && restoreUser.getToggleState())
            restoreUser.setToggleState (false, juce::dontSendNotification);
        updateOk();
    };

    // The callbacks are captured by value and live as long as the buttons' handlers; an empty one
    // makes its button do nothing.
    okButton.onClick = [this, onConfirm]
    {
        if (onConfirm != nullptr)
            onConfirm (getChoice());
    };
    cancelButton.onClick = [onCancel]
    {
        if (onCancel != nullptr)
            onCancel();
    };

    okButton.setTopLeftPosition (500 - okButton.getWidth(), 140);
    // Placed from OK's left edge, so OK must be positioned first. With OK 80 px wide and Cancel
    // 70, they start at x 420 and 340.
    cancelButton.setTopLeftPosition (okButton.getX() - 10 - cancelButton.getWidth(), 140);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
    setSize (width, height);
}

TagManagementChoice RestoreTagsContent::getChoice() const
{
    // Filled by position, so the order here must follow the struct's members.
    return { restoreFactory.getToggleState(), restoreUser.getToggleState(), rescan.getToggleState(),
             deleteUser.getToggleState() };
}

void RestoreTagsContent::updateOk()
{
    // Rescan on its own does not enable OK.
    okButton.setEnabled (restoreFactory.getToggleState() || restoreUser.getToggleState()
                         || deleteUser.getToggleState());
}

void RestoreTagsContent::updateRescan()
{
    // Disabling leaves the tick as it was, so the earlier choice is still there once a restore box
    // is ticked again.
    rescan.setEnabled (restoreUser.getToggleState() || restoreFactory.getToggleState());
}

} // namespace vexa
