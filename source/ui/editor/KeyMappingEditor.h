#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace vexa
{

// The framework's key-mapping editor as the plug-in shows it: a fixed-size
// reset button in the bottom right corner, and a tree that is rebuilt each
// time the editor is shown. Message thread.
class ShortcutEditorComponent : public juce::KeyMappingEditorComponent
{
public:
    ShortcutEditorComponent (juce::KeyPressMappingSet& mappings, bool showResetButton);

    void resized() override;
    void visibilityChanged() override;

    juce::TreeView* getTree() const;
    juce::Button* getResetButton() const;

    static constexpr int resetWidth = 150, resetHeight = 20;
};

// The key-mapping editor of the settings page: the debug and tuning commands
// stay off it. Message thread.
class KeyMappingEditor : public ShortcutEditorComponent
{
public:
    using ShortcutEditorComponent::ShortcutEditorComponent;

    bool shouldCommandBeIncluded (juce::CommandID commandID) override;
};

} // namespace vexa
