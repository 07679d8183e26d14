/*
 * Adapts the framework's key-mapping editor by finding its tree and reset button among the child
 * components, placing them itself, and filtering which commands are listed. resized() looks both
 * children up again on each call, so no pointer to them is kept between layouts.
 */
#include "ui/editor/KeyMappingEditor.h"

#include "ui/editor/EditorCommands.h"

namespace vexa
{

ShortcutEditorComponent::ShortcutEditorComponent (juce::KeyPressMappingSet& mappings, bool showResetButton)
    : juce::KeyMappingEditorComponent (mappings, showResetButton)
{
    setName ("KeyMappingEditor");
}

juce::TreeView* ShortcutEditorComponent::getTree() const
{
    for (auto* child : getChildren())
        if (auto* tree = dynamic_cast<juce::TreeView*> (child))
            return tree;
    return nullptr;
}

juce::Button* ShortcutEditorComponent::getResetButton() const
{
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            return button;
    return nullptr;
}

void ShortcutEditorComponent::resized()
{
    auto* tree = getTree();
    auto* reset = getResetButton();
    const auto w = getWidth(), h = getHeight();
    if (reset != nullptr && reset->isVisible())
    {
        // In a 400 by 300 editor the button lands at x 242, y 278, leaving 8 px at the right and 2
        // below. The tree then ends at 272, 6 px above the button.
        reset->setBounds (w - resetWidth - 8, h - resetHeight - 2, resetWidth, resetHeight);
        if (tree != nullptr)
            tree->setBounds (0, 0, w, h - 28);
    }
    else if (tree != nullptr)
    {
        tree->setBounds (getLocalBounds());
    }
}

void ShortcutEditorComponent::visibilityChanged()
{
    // Keys may have changed while it was hidden (another editor, a restored map).
    if (isVisible())
        getMappings().sendSynchronousChangeMessage();
}

bool KeyMappingEditor::shouldCommandBeIncluded (juce::CommandID id)
{
    if (id == EditorCommands::showDebugPanel || id == EditorCommands::loadTuningFile
        || id == EditorCommands::resetTuning)
        return false;
    // The other ids still go to the base class, so a command it leaves out stays out here too.
    return ShortcutEditorComponent::shouldCommandBeIncluded (id);
}

} // namespace vexa
