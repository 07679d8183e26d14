/*
 * Lets clicks pass through its own area but reach its children.
 */
#include "ui/shell/MiniConfirmation.h"

namespace vexa
{

MiniConfirmation::MiniConfirmation()
{
    setInterceptsMouseClicks (false, true);
}

} // namespace vexa
