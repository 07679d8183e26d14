#pragma once

#include "controller/ToastMessage.h"

namespace vexa
{

// The toasts of the open editor. Message thread.
class ToastNotifications
{
public:
    virtual ~ToastNotifications() = default;
    virtual void showToast (const ToastMessage& toast) = 0;
};

} // namespace vexa
