#pragma once

#include "controller/ItemMenu.h"
#include "controller/QuestionBox.h"
#include "controller/TagDialogs.h"
#include "controller/ToastMessage.h"
#include "platform/ThreadWithModal.h"

namespace vexa
{

class MiniConfirmation;
class FloatingWindowOverlay;

// The toasts of the open editor.
class ToastNotifications
{
public:
    virtual ~ToastNotifications() = default;
    virtual void showToast (const ToastMessage& toast) = 0;
};

// What the controller needs of its instance's open editor, which implements
// this: the overlays it shows questions, progress and toasts in. Message thread.
class EditorOverlays
{
public:
    virtual ~EditorOverlays() = default;

    virtual ThreadWithModal::Overlay* getModals() = 0;
    virtual ToastNotifications* getNotifications() = 0;
    virtual MiniConfirmation* getMiniConfirmation() = 0;
    virtual FloatingWindowOverlay* getFloatingWindowOverlay() = 0;
    virtual bool isMenuBarEnabled() const = 0;
    virtual QuestionBox* getQuestionBox() { return nullptr; }
    virtual TagDialogs* getTagDialogs() { return nullptr; }
    virtual ItemMenu* getItemMenu() { return nullptr; }
};

} // namespace vexa
