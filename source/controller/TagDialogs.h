#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

// A question in the editor's modal box that may carry the box's toggle; the
// close handler runs once with the button pressed and the toggle's state.
struct ToggleQuestion
{
    juce::String title;
    juce::String body;
    bool withToggle = false;
    juce::String toggleText;   // empty: the box's own text ("Show this every time")
    int width = 540;
    int minHeight = 195;
    std::function<void (bool okPressed, bool toggleOn)> onClose;
};

// The options chosen in the tag management dialog.
struct TagManagementChoice
{
    bool restoreFactory = false;
    bool restoreUser = false;
    bool rescan = false;
    bool deleteUser = false;
};

// What the tag actions need of the open editor's dialogs, lent through
// EditorServices: the toggle question, the two tag prompts and the tag management
// dialog. Each showing replaces the previous one of its kind. Message thread.
class TagDialogs
{
public:
    virtual ~TagDialogs() = default;

    virtual void ask (const ToggleQuestion& question) = 0;
    // The tag chooser; its answer comes back through the controller's tag actions.
    virtual void showAddTagPrompt (bool forSelection) = 0;
    // Asks for a name, a type and whether to apply the tag to the libraries.
    virtual void showNewTagPrompt (std::function<void (const juce::String& name, int type, bool applyToExisting)> onOk) = 0;
    virtual void showTagManagement (const juce::String& title, int width, int height,
                                    std::function<void (const TagManagementChoice& choice)> onConfirm) = 0;
};

} // namespace vexa
