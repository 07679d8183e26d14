#pragma once

#include "platform/ThreadWithModal.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

class DownloadFolderDialogs;
class EditorWindows;
class FloatingWindowOverlay;
class ItemMenu;
class LibraryDialogs;
class MiniConfirmation;
class QuestionBox;
class StartupScreen;
class TagDialogs;
class ToastNotifications;

// What an open editor lends its instance's controller: the separate objects
// its shell owns that show the controller's progress, questions, toasts,
// dialogs and menus. The editor fills this in, hands it over with
// AppActions::attachEditor once it is built and takes it back with
// detachEditor before any of these objects goes. A member left null is a view
// the editor does not offer (yet); the controller then shows nothing there.
// Members may be set one by one while attached: the controller reads them at
// each use and keeps none of them. Message thread.
struct EditorServices
{
    // The editor's top-level component: the parent and anchor of windows.
    juce::Component* editor = nullptr;
    // The modal box jobs show their progress and Cancel in.
    ThreadWithModal::Overlay* modals = nullptr;
    QuestionBox* questions = nullptr;
    ToastNotifications* toasts = nullptr;
    MiniConfirmation* miniConfirmation = nullptr;
    FloatingWindowOverlay* floatingOverlay = nullptr;
    StartupScreen* startupScreen = nullptr;
    LibraryDialogs* libraryDialogs = nullptr;
    DownloadFolderDialogs* downloadFolderDialogs = nullptr;
    TagDialogs* tagDialogs = nullptr;
    ItemMenu* itemMenu = nullptr;
    EditorWindows* windows = nullptr;
    bool menuBarEnabled = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorServices)
};

} // namespace vexa
