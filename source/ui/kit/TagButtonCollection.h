/*
 * Declares the chip row together with its layout modes, callbacks and texts. Tags come in through
 * setTags, setTagIds or setItem, each replacing what was shown before, and the chips are rebuilt
 * at once. Layout setters take effect at once too, while texts and allowUntagged wait for the next
 * rebuild, so they are best set before the tags.
 */
#pragma once

#include "state/TagNode.h"
#include "state/TagsModel.h"
#include "ui/kit/TagButton.h"
#include "ui/kit/TagOverflowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vexa
{

class AppActions;
class AudioLibraryItem;

// The one row of tag chips: the search field's filter, the table's tag
// column and the sample views all use it. Chips go on one line, wrap onto
// more lines, or stop where they no longer fit and leave an overflow button
// counting the rest. Clicks on its empty area fall through. Message thread.
class TagButtonCollection : public juce::Component,
                            public juce::ChangeListener,
                            public juce::SettableTooltipClient
{
public:
    // Decides what happens to chips past the right edge: replaced by a counting button, moved to
    // the next line, or cut off.
    enum class LayoutMode
    {
        overflow = 0,
        wrap = 1,
        singleLine = 2
    };

    TagButtonCollection();
    ~TagButtonCollection() override;

    // The callbacks may be left empty. leftButton is false for a click with another button.
    std::function<void (const TagNode::Ptr&, bool leftButton)> onTagClicked;
    std::function<void (const TagNode::Ptr&)> onTagRemoved;
    // Receives its own copy of the tags that found no room, in row order.
    std::function<void (std::vector<TagNode::Ptr>)> onOverflowClicked;

    // Drops any counts set earlier. With sort false the given order stays.
    void setTags (std::vector<TagNode::Ptr> newTags, bool sort);
    // Maps a tag's id to its count; the chips are ordered by count, highest first.
    void setTagIds (const std::map<int, int>& counts);
    // Null is allowed and leaves the row empty. A later setTags does not detach the item, whose
    // next change shows its own tags again.
    void setItem (std::shared_ptr<AudioLibraryItem> newItem);
    const std::shared_ptr<AudioLibraryItem>& getItem() const noexcept { return item; }
    void setLayoutMode (LayoutMode mode);
    LayoutMode getLayoutMode() const noexcept { return layoutMode; }
    void setBorder (juce::BorderSize<int> newBorder);
    void setStartX (int x);
    void setActions (AppActions* controller);

    // Texts per chip type, in the order tag, genre, label.
    void setHelpTexts (const juce::String& tag, const juce::String& genre, const juce::String& label);
    void setRemoveTooltips (const juce::String& tag, const juce::String& genre, const juce::String& label);
    void setRemoveHelp (const juce::String& tagTitle, const juce::String& tagText, const juce::String& genreTitle,
                        const juce::String& genreText, const juce::String& labelTitle, const juce::String& labelText);
    void setChipHelp (const juce::String& tagTitle, const juce::String& tagText, const juce::String& genreTitle,
                      const juce::String& genreText, const juce::String& labelTitle, const juce::String& labelText);

    // Lasts for the life of the row: no method here turns the crosses back on.
    void hideRemoveButtons();
    void allowUntagged() noexcept { allowUntaggedChip = true; }
    void setOverflowHighlighted (bool highlighted) { overflowButton.setHighlighted (highlighted); }

    int getRequiredWidth() const;
    // Also holds tags that have no visible chip, whether left out by buildChips for their id or
    // count or hidden by the overflow layout.
    std::vector<TagNode::Ptr> getShownTags() const { return tags; }
    // Empty in the other two modes, since resized clears the list before each layout.
    std::vector<TagNode::Ptr> getOverflowTags() const { return overflowTags; }
    juce::Rectangle<int> getOverflowButtonBounds() const { return overflowButton.getBounds(); }
    TagOverflowButton& getOverflowButton() noexcept { return overflowButton; }
    int getNumChips() const noexcept { return chips.size(); }
    // Null if the index is out of range. The chip may show another tag, or be gone, after the tags
    // are next set.
    TagButton* getChip (int index) const noexcept { return chips[index]; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }

    // Wrapped lines are 28 apart and chips 24 high, which leaves 4 pixels between lines.
    static constexpr int chipHeight = 24, lineHeight = 28, gap = 3;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void enablementChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    struct Texts
    {
        juce::String crossTooltip, crossHelpText, crossHelpTitle, chipHelpText, chipHelpTitle, chipTooltip;
    };

    // Passes clicks on its empty area through to what lies behind.
    struct Content : juce::Component
    {
        bool hitTest (int x, int y) override;
    };

    void clearChips();
    TagButton* makeChip();
    void buildChips();
    Texts* textsFor (const TagNode& tag);
    void showItemTags();

    int startX = 0;
    LayoutMode layoutMode = LayoutMode::singleLine;
    // Index 0 is for tags, 1 for genres and 2 for labels; textsFor and the text setters must keep
    // to the same order.
    std::array<Texts, 3> texts;
    // Not owned; handed on to the chips.
    AppActions* actions = nullptr;
    // Empty when the tags came from setTags, and then no chip shows a count.
    std::map<int, int> tagCounts;
    // This object is registered as a listener for as long as it holds the item.
    std::shared_ptr<AudioLibraryItem> item;
    juce::OwnedArray<TagButton> chips;
    juce::BorderSize<int> border;
    bool removable = true, allowUntaggedChip = false;
    std::vector<TagNode::Ptr> tags, overflowTags;
    juce::Viewport viewport;
    Content content;
    TagOverflowButton overflowButton;
    juce::SharedResourcePointer<TagsModel> tagsModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagButtonCollection)
};

} // namespace vexa
