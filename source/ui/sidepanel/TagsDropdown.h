#pragma once

#include "ui/kit/EditMenuLookAndFeel.h"
#include "ui/kit/AddTagButton.h"
#include "ui/kit/RemoveTagSelector.h"

namespace vexa
{

class SelectedSampleState;

// The selected sample's tag button: a click opens a popup with the sample's
// tags (a click on one asks whether to take it off the sample) and a "+"
// that opens the add-tag dialog. A click while the popup shows closes it.
// Message thread.
class TagsDropdown : public ActionComponent,
                     public juce::ChangeListener,
                     public juce::SettableTooltipClient
{
public:
    TagsDropdown();
    ~TagsDropdown() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void layoutPopup();
    void askRemoveTag (const TagNode::Ptr& tag);
    static juce::String questionFor (int tagType);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::Component& getPopupContent() noexcept { return popupContent; }
    RemoveTagSelector& getTagList() noexcept { return tagList; }
    AddTagButton& getAddButton() noexcept { return addButton; }
    bool isPopupAllowed() const noexcept { return popupAllowed; }

    static constexpr int menuItemId = 1000;
    static constexpr int rearmMs = 250;
    // What the menu window adds to its content beside its borders, and a margin.
    static constexpr int popupEdgeRoom = 12;

private:
    bool popupAllowed = true;
    std::unique_ptr<EditMenuLookAndFeel> menuLookAndFeel;
    AddTagButton addButton;
    RemoveTagSelector tagList;
    juce::Component popupContent;
    SelectedSampleState* selectedSample = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagsDropdown)
};

} // namespace vexa
