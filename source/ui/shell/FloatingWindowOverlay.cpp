/*
 * Lets clicks pass through the layer itself but reach its children.
 */
#include "ui/shell/FloatingWindowOverlay.h"

namespace vexa
{

FloatingWindowOverlay::FloatingWindowOverlay()
{
    setInterceptsMouseClicks (false, true);
}

} // namespace vexa
