#pragma once

#include "state/TagNode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vexa
{

// The selected sample's tags as one row of chips, sorted by type and name;
// the chips that do not fit are counted on an overflow chip at the end.
// Clicking a chip or its cross asks to remove that tag. A plain stand-in
// until the shared tag-chip row exists. Message thread.
class SampleTagChips : public juce::Component
{
public:
    SampleTagChips();

    void setTags (std::vector<TagNode::Ptr> tags);
    const std::vector<TagNode::Ptr>& getTags() const noexcept { return tags; }
    // The tags whose chips did not fit, in order.
    std::vector<TagNode::Ptr> getOverflowTags() const;
    int getNumVisibleChips() const noexcept { return numVisible; }
    juce::Button* getChip (int index) const;
    juce::Button& getOverflowButton() noexcept { return overflow; }
    void setOverflowHighlighted (bool on);
    bool isOverflowHighlighted() const noexcept { return overflowHighlighted; }

    std::function<void (const TagNode::Ptr&)> onTagRemoved;
    std::function<void (std::vector<TagNode::Ptr>)> onOverflowClicked;
    std::function<void (const TagNode::Ptr&, const juce::String& title, const juce::String& text)> onChipHelp;

    void resized() override;

    static constexpr int chipGap = 4, crossWidth = 14, chipPadding = 10, overflowWidth = 34;
    static juce::String helpTitleFor (const TagNode& tag);
    static juce::String helpTextFor (const TagNode& tag);
    static juce::String tooltipFor (const TagNode& tag);

private:
    std::vector<TagNode::Ptr> tags;
    juce::OwnedArray<juce::TextButton> chips;
    juce::TextButton overflow;
    int numVisible = 0;
    bool overflowHighlighted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleTagChips)
};

} // namespace vexa
