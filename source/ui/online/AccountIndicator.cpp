#include "ui/online/AccountIndicator.h"

namespace vexa
{

AccountIndicator::AccountIndicator()
{
    setInterceptsMouseClicks (false, true);
}

} // namespace vexa
