#include "ui/sidepanel/DropTargetOverlay.h"

namespace vexa
{

DropTargetOverlay::DropTargetOverlay()
{
    setInterceptsMouseClicks (false, false);
}

} // namespace vexa
