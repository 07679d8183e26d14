#include "ui/editor/LocateLibraryContent.h"

namespace vexa
{

LocateLibraryContent::LocateLibraryContent (AppActions* controller)
    : LocateFolderContent (controller, true)
{
    // Each callback is copied before it runs: it may show the next dialog,
    // which replaces (deletes) this content.
    getButtons().removeButton.onClick = [this]
    {
        hideOverlay();
        if (auto decide = onDecision)
            decide (false);
    };
    getButtons().ignoreButton.onClick = [this]
    {
        hideOverlay();
        if (auto decide = onDecision)
            decide (true);
    };
    getButtons().locateButton.onClick = [this]
    {
        hideOverlay();
        if (auto locate = onLocate)
            locate();
    };
}

} // namespace vexa
