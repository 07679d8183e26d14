/*
 * Ignores clicks on its own area while its children receive them.
 */
#include "ui/shell/Modals.h"

namespace vexa
{

Modals::Modals()
{
    setInterceptsMouseClicks (false, true);
}

} // namespace vexa
