/*
 * Puts the name field's help text into the layout state while the mouse is over it, after the base
 * editor has handled each event.
 */
#include "ui/browser/SearchTextEditor.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"

namespace vexa
{

void SearchTextEditor::mouseEnter (const juce::MouseEvent& e)
{
    juce::TextEditor::mouseEnter (e);
    setHelp (TRANS ("Save New Custom Search"),
             TRANS ("Save a new custom search preset.  Use a descriptive name to help describe what it's for."));
}

void SearchTextEditor::mouseExit (const juce::MouseEvent& e)
{
    juce::TextEditor::mouseExit (e);
    // A drag that leaves the field with the left button held, as when selecting text, keeps the
    // help showing.
    if (! juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        setHelp ({}, {});
}

void SearchTextEditor::setHelp (const juce::String& title, const juce::String& text)
{
    if (actions == nullptr)
        return;
    if (auto* layout = actions->getModel().getLayoutState())
    {
        layout->helpParameter = title;
        layout->helpText = text;
    }
}

} // namespace vexa
