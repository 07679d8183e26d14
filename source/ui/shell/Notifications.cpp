/*
 * Takes no clicks itself, but lets its children receive them.
 */
#include "ui/shell/Notifications.h"

namespace vexa
{

Notifications::Notifications()
{
    setInterceptsMouseClicks (false, true);
}

} // namespace vexa
