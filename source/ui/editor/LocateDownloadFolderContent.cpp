#include "ui/editor/LocateDownloadFolderContent.h"

namespace vexa
{

LocateDownloadFolderContent::LocateDownloadFolderContent (AppActions* controller)
    : LocateFolderContent (controller, false)
{
    getButtons().ignoreButton.onClick = [this]
    {
        // The download waiting behind the dialog is dropped, not kept until the next one.
        onLocate = nullptr;
        hideOverlay();
        if (auto ignore = onIgnore)
            ignore();
    };
    getButtons().locateButton.onClick = [this]
    {
        juce::Component::SafePointer<LocateDownloadFolderContent> self (this);
        if (auto locate = onLocate; locate && locate() && self != nullptr)
            hideOverlay();
    };
}

} // namespace vexa
