#pragma once

#include "state/TagNode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vexa
{

class AppActions;
class FloatingWindowOverlay;

// What the add-tag dialog needs of its type-ahead tag picker: a text field
// that may offer suggestions, says whether one was chosen and whether its
// text could name a new tag, and sends a change message on every edit.
// Message thread.
class TagPicker : public juce::Component,
                  public juce::ChangeBroadcaster
{
public:
    ~TagPicker() override = default;

    virtual void setActions (AppActions* controller) = 0;
    // Where the suggestion list floats; shown or taken away.
    virtual void setOverlay (FloatingWindowOverlay* overlay) = 0;
    virtual void setListVisible (bool visible) = 0;
    virtual void setSampleTags (const std::vector<TagNode::Ptr>& tags) = 0;
    virtual void setOpenWidth (int width) = 0;

    virtual juce::String getText() const = 0;
    virtual bool isSuggestionChosen() const = 0;
    // The trimmed text is not empty and names no tag and no alternative name.
    virtual bool isNewTagNameValid (const juce::String& text) const = 0;

    std::function<void (const TagNode::Ptr&)> onSuggestionChosen;
    std::function<void (const juce::String&)> onTextCallback;
};

} // namespace vexa
