#pragma once

#include "controller/EditorWindows.h"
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
// box, and the About box and key-mapping editor it builds for the window
// commands. Each showing replaces the content of its kind and keeps it alive
// until the next one. Message thread.
class EditorDialogs : public TagDialogs,
                      public EditorWindows
{
public:
    EditorDialogs (AppActions& actions, Modals& modals, FloatingWindowOverlay* floatingOverlay);
    ~EditorDialogs() override;

    void ask (const ToggleQuestion& question) override;
    void showAddTagPrompt (bool forSelection) override;
    void showNewTagPrompt (std::function<void (const juce::String&, int, bool)> onOk) override;
    void showTagManagement (const juce::String& title, int width, int height,
                            std::function<void (const TagManagementChoice&)> onConfirm) override;

    void showComponent (const juce::String& title, juce::Component& content, int flags, int width,
                        int height) override;
    std::unique_ptr<juce::Component> createAboutContent (int wrapperType) override;
    std::unique_ptr<juce::Component> createHelpPage() override;
    std::unique_ptr<juce::KeyMappingEditorComponent> createKeyMappingEditor (juce::KeyPressMappingSet& mappings) override;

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
