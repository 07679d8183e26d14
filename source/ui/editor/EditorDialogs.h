#pragma once

#include "controller/TagDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{

class AppActions;
class AskForNewTagComponent;
class AskForTagComponent;
class FloatingWindowOverlay;
class Modals;
class RestoreTagsContent;

// The open editor's dialogs as the controller reaches them: the tag
// prompts, the tag management dialog and the toggle question in the modal
// box; and the About box the window pages show. Each showing replaces the content of its kind and keeps it alive
// until the next one. Message thread.
class EditorDialogs : public TagDialogs
{
public:
    EditorDialogs (AppActions& actions, Modals& modals, FloatingWindowOverlay* floatingOverlay);
    ~EditorDialogs() override;

    void ask (const ToggleQuestion& question) override;
    void showAddTagPrompt (bool forSelection) override;
    void showNewTagPrompt (std::function<void (const juce::String&, int, bool)> onOk) override;
    void showTagManagement (const juce::String& title, int width, int height,
                            std::function<void (const TagManagementChoice&)> onConfirm) override;

    // The About box for this plug-in format, closing the modal box it is shown in.
    std::unique_ptr<juce::Component> createAboutContent (int wrapperType);

    AskForTagComponent* getAddTagContent() const noexcept { return addTag.get(); }
    AskForNewTagComponent* getNewTagContent() const noexcept { return newTag.get(); }
    RestoreTagsContent* getTagManagementContent() const noexcept { return tagManagement.get(); }

    static constexpr int tagPromptWidth = 470, tagPromptMinHeight = 195;
    static constexpr int addTagFlags = 0x4C3;
    static constexpr int newTagFlags = 0x43;

private:
    AppActions& actions;
    Modals& modals;
    FloatingWindowOverlay* const floatingOverlay;
    std::unique_ptr<AskForTagComponent> addTag;
    std::unique_ptr<AskForNewTagComponent> newTag;
    std::unique_ptr<RestoreTagsContent> tagManagement;

    JUCE_DECLARE_NON_COPYABLE (EditorDialogs)
};

} // namespace vexa
