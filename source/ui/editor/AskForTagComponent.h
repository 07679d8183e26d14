#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/TagPicker.h"
#include "ui/editor/TypeDropdown.h"

namespace vexa
{

// The add-tag dialog's content: a tag picker for an existing or a new tag
// and, once the text could be a tag, its type. Put on the selected sample or
// on the multi-selection when the dialog's OK is pressed. Message thread.
class AskForTagComponent : public ActionComponent,
                           public juce::ChangeListener
{
public:
    // Without a picker, a plain name field stands in.
    explicit AskForTagComponent (bool forSelection, std::unique_ptr<TagPicker> picker = nullptr);
    ~AskForTagComponent() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override {}

    // The dialog's OK: the chosen tag, else the typed name, goes on the sample
    // or the selection.
    void applyChoice();
    // Takes the picker's floating parts away.
    void closeList();

    TypeDropdown& getTypeSelector() noexcept { return typeSelector; }
    TagPicker& getPicker() noexcept { return *picker; }
    TagNode::Ptr getChosenTag() const { return chosenTag; }
    bool isForSelection() const noexcept { return forSelection; }

    static juce::String titleFor (bool forSelection, bool newTag);

    static constexpr int width = 430, height = 90;

private:
    void suggestionChosen (const TagNode::Ptr& tag);
    void setTitle (const juce::String& title);

    TypeDropdown typeSelector;
    std::unique_ptr<TagPicker> picker;
    TagNode::Ptr chosenTag;
    const bool forSelection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AskForTagComponent)
};

} // namespace vexa
