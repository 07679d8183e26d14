#pragma once

#include "controller/TagDialogs.h"
#include "ui/shell/CancelButton.h"
#include "ui/shell/OKButton.h"

#include <functional>

namespace vexa
{

// The "Tag management" dialog's content: what to restore, whether to retag
// every library and whether to erase the user's tags. OK stays off until a
// restore or the erase is ticked; restoring and erasing user tags exclude
// each other. Message thread.
class RestoreTagsContent : public juce::Component
{
public:
    RestoreTagsContent (std::function<void (const TagManagementChoice&)> onConfirm, std::function<void()> onCancel);

    void resized() override;

    juce::ToggleButton restoreFactoryToggle { "Restore deleted factory tags" },
        restoreUserToggle { "Restore deleted user tags" }, rescanToggle { "Rescan all libraries (may take some time)" },
        deleteUserToggle { "Permanently delete all user tags" };
    OKButton okButton;
    CancelButton cancelButton;

    static constexpr int width = 500;
    static constexpr int height = 180;

private:
    void updateOkButton();

    std::function<void (const TagManagementChoice&)> onConfirm;
    std::function<void()> onCancel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestoreTagsContent)
};

} // namespace vexa
