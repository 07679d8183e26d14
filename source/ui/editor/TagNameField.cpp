/*
 * Keeps a typed tag name and the tag picked for it in step. choose() sets both; a later text
 * change, typed or made through setText(), clears the tag and then tells the text callback and the
 * change listeners.
 */
#include "ui/editor/TagNameField.h"

#include "controller/AppActions.h"
#include "controller/TagActions.h"
#include "ui/kit/Palette.h"

namespace vexa
{

TagNameField::TagNameField()
{
    setName ("TagNameField");
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (Palette::dimGrey));
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.addListener (this);
    addAndMakeVisible (editor);
}

TagNameField::~TagNameField()
{
    editor.removeListener (this);
}

bool TagNameField::isNewTagNameValid (const juce::String& text) const
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    // Without a controller no name can be looked up, so any text that is not blank passes.
    return actions == nullptr || ! actions->getTagActions().isTagNameTaken (trimmed);
}

void TagNameField::setText (const juce::String& text)
{
    editor.setText (text, true);
}

void TagNameField::choose (const TagNode::Ptr& tag)
{
    if (tag == nullptr)
        return;
    // False sends no change notice, which would reach textEditorTextChanged() and clear the tag
    // chosen here.
    editor.setText (tag->getName(), false);
    chosen = tag;
    if (onSuggestionChosen != nullptr)
        onSuggestionChosen (tag);
}

void TagNameField::resized()
{
    editor.setBounds (getLocalBounds());
}

void TagNameField::textEditorTextChanged (juce::TextEditor&)
{
    // Typing again drops a chosen suggestion.
    chosen = nullptr;
    if (onTextCallback != nullptr)
        onTextCallback (editor.getText());
    sendChangeMessage();
}

} // namespace vexa
