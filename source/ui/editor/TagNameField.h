#pragma once

#include "ui/kit/TagPicker.h"

namespace vexa
{

// The plain picker of the add-tag dialog: a name field without a suggestion
// list, for a window whose side panel offers no type-ahead picker. A
// suggestion can still be chosen through choose(). Message thread.
class TagNameField : public TagPicker,
                     private juce::TextEditor::Listener
{
public:
    TagNameField();
    ~TagNameField() override;

    void setActions (AppActions* controller) override { actions = controller; }
    void setOverlay (FloatingWindowOverlay*) override {}
    void setListVisible (bool) override {}
    void setSampleTags (const std::vector<TagNode::Ptr>&) override {}
    void setOpenWidth (int) override {}

    juce::String getText() const override { return editor.getText(); }
    bool isSuggestionChosen() const override { return chosen != nullptr; }
    bool isNewTagNameValid (const juce::String& text) const override;

    void setText (const juce::String& text);
    void choose (const TagNode::Ptr& tag);
    juce::TextEditor& getEditor() noexcept { return editor; }

    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;

    AppActions* actions = nullptr;
    juce::TextEditor editor;
    TagNode::Ptr chosen;
};

} // namespace vexa
