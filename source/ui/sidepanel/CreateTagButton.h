#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

class TagsModel;

// The "ADD TAG" box at the foot of the tags page: a click (or the Create Tag
// command) opens a text box in place; Return makes a user tag of the shown
// type (Shift+Return also scans the libraries for it), an alternative name is
// promoted to a tag of its own, a taken name keeps the box open with its
// warning. Message thread.
class CreateTagButton : public ActionComponent,
                        public juce::SettableTooltipClient,
                        public juce::TextEditor::Listener,
                        public juce::KeyListener
{
public:
    CreateTagButton();
    ~CreateTagButton() override;

    void init() override;
    void setTagType (int type);
    void setEditing (bool on);
    void validateName();

    void textEditorTextChanged (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    bool isEditing() const noexcept { return editing; }
    bool isNameValid() const noexcept { return nameValid; }
    bool isAliasName() const noexcept { return isAlias; }
    int getTagType() const noexcept { return tagType; }
    int getBoxWidth() const noexcept { return boxWidth; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::Label& getDuplicateLabel() noexcept { return duplicateLabel; }

    static juce::Colour typeColour (int type);

private:
    void endEdit();
    void showValidHelp();
    void showInvalidHelp();
    // The help for the pointer at x: while editing, whether the name is
    // taken; while idle, the box's help over the box.
    void showHelpAt (int x, bool clearElsewhere);

    juce::Label duplicateLabel;
    int boxWidth = 76;
    bool nameValid = true;
    bool isAlias = false;
    bool editing = false;
    bool hover = false;
    juce::TextEditor editor;
    int tagType = 0;
    juce::SharedResourcePointer<TagsModel> tagsModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateTagButton)
};

} // namespace vexa
