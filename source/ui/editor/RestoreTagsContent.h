#pragma once

#include "controller/TagDialogs.h"
#include "ui/kit/CancelButton.h"
#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/OKButton.h"

#include <functional>

namespace vexa
{

// The "Tag management" dialog's content: what to restore, rescan or delete.
// Restoring and deleting user tags exclude each other; OK needs something to
// restore or delete. Message thread.
class RestoreTagsContent : public juce::Component
{
public:
    // onConfirm gets the ticked options; onCancel closes the dialog.
    RestoreTagsContent (std::function<void (const TagManagementChoice&)> onConfirm, std::function<void()> onCancel);

    TagManagementChoice getChoice() const;

    juce::ToggleButton& getRestoreFactory() noexcept { return restoreFactory; }
    juce::ToggleButton& getRestoreUser() noexcept { return restoreUser; }
    juce::ToggleButton& getRescan() noexcept { return rescan; }
    juce::ToggleButton& getDeleteUser() noexcept { return deleteUser; }
    juce::Button& getOkButton() noexcept { return okButton; }
    juce::Button& getCancelButton() noexcept { return cancelButton; }

    static constexpr int width = 540, height = 195;

private:
    void updateOk();
    void updateRescan();

    LeftClickOnly<juce::ToggleButton> restoreFactory, restoreUser, rescan, deleteUser;
    OKButton okButton;
    CancelButton cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestoreTagsContent)
};

} // namespace vexa
