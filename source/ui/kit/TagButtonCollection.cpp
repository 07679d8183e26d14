/*
 * Turns a list of tags, a map of counts or an item's tags into a row of TagButton chips. setTags
 * and setTagIds fill tags and end in buildChips, which hands the tags to existing chips in order,
 * adds or drops chips at the end, and calls resized to place them. setItem listens to the item and
 * sends its tags through setTags again at each change. In overflow mode resized also gathers the
 * tags that found no room, which a click on the overflow button passes on.
 */
#include "ui/kit/TagButtonCollection.h"

#include "state/AudioLibraryItem.h"

#include <algorithm>

namespace vexa
{
namespace
{
    // Orders by the type's enum value, then by name without regard to case. Equal tags compare
    // false both ways, so the stable sort keeps their given order. Neither pointer may be null.
    bool byTypeThenName (const TagNode::Ptr& a, const TagNode::Ptr& b)
    {
        if (a->getType() != b->getType())
            return a->getType() < b->getType();
        return a->getName().toLowerCase() < b->getName().toLowerCase();
    }
} // namespace

// Only visible children take the mouse, so a chip hidden by the overflow layout does not block
// what lies behind it.
bool TagButtonCollection::Content::hitTest (int x, int y)
{
    for (auto* child : getChildren())
        if (child->isVisible() && child->getBounds().contains (x, y))
            return true;
    return false;
}

TagButtonCollection::TagButtonCollection()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    content.setName ("displayContainer");
    content.setWantsKeyboardFocus (false);
    content.setMouseClickGrabsKeyboardFocus (false);
    // false because content is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setWantsKeyboardFocus (false);
    viewport.setScrollBarsShown (false, false, false, false);
    // The viewport takes no clicks itself but lets its children have them. The same setting on
    // this component and the hit test of content are both needed for empty areas to fall through.
    viewport.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (viewport);
    overflowButton.onClick = [this] (const juce::MouseEvent&)
    {
        // Passed by value, so the handler's list stays whole even if a new layout clears
        // overflowTags meanwhile.
        if (onOverflowClicked != nullptr)
            onOverflowClicked (overflowTags);
    };
    // Added hidden; resized shows it once a chip does not fit.
    content.addChildComponent (overflowButton);
    setInterceptsMouseClicks (false, true);
}

TagButtonCollection::~TagButtonCollection()
{
    // The item is shared and may live longer than this listener.
    if (item != nullptr)
        item->removeChangeListener (this);
    clearChips();
    content.removeAllChildren();
}

void TagButtonCollection::clearChips()
{
    for (auto* chip : chips)
        content.removeChildComponent (chip);
    chips.clear();
}

void TagButtonCollection::setTags (std::vector<TagNode::Ptr> newTags, bool sort)
{
    // An empty map means no counts, so buildChips does not filter by them. Counts left from
    // setTagIds would hide tags that are not in the map.
    tagCounts.clear();
    tags.clear();
    // Null and store tags stop here, so the sort and buildChips can use the pointers unchecked.
    for (auto& tag : newTags)
        if (tag != nullptr && ! tag->isStoreTag())
            tags.push_back (std::move (tag));
    if (sort)
        std::stable_sort (tags.begin(), tags.end(), byTypeThenName);
    buildChips();
}

void TagButtonCollection::setTagIds (const std::map<int, int>& counts)
{
    tagCounts = counts;
    tags.clear();
    // Ids that the model does not know are left out.
    for (const auto& [id, count] : tagCounts)
        if (auto tag = tagsModel->getTagById (id); tag != nullptr && ! tag->isStoreTag())
            tags.push_back (std::move (tag));
    // The highest count comes first, and equal counts go by name: with counts of 5, 9 and 5, the 9
    // leads and the two fives follow alphabetically.
    std::stable_sort (tags.begin(), tags.end(), [this] (const TagNode::Ptr& a, const TagNode::Ptr& b)
                      {
        const auto ca = tagCounts[a->getId()], cb = tagCounts[b->getId()];
        if (ca != cb)
            return ca > cb;
        return a->getName().toLowerCase() < b->getName().toLowerCase(); });
    buildChips();
}

void TagButtonCollection::setItem (std::shared_ptr<AudioLibraryItem> newItem)
{
    // Done before the pointer is replaced, or the old item would go on calling here. Setting the
    // same item again leaves it registered once.
    if (item != nullptr)
        item->removeChangeListener (this);
    item = std::move (newItem);
    if (item != nullptr)
        item->addChangeListener (this);
    showItemTags();
}

void TagButtonCollection::showItemTags()
{
    setTags (item != nullptr ? item->getTags() : std::vector<TagNode::Ptr>(), true);
}

void TagButtonCollection::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (item != nullptr && source == item.get())
        showItemTags();
}

// Null stands for a type without texts of its own; buildChips then empties the chip's texts.
TagButtonCollection::Texts* TagButtonCollection::textsFor (const TagNode& tag)
{
    switch (tag.getType())
    {
        case TagNode::standardTag:
            return &texts[0];
        case TagNode::genreTag:
            return &texts[1];
        case TagNode::labelTag:
            return &texts[2];
        default:
            return nullptr;
    }
}

// The chips already made are given the new tags in turn: a table row shows
// another file's tags at every scroll step.
void TagButtonCollection::buildChips()
{
    // Tags with an id at or below this bound get no chip, unless they are keys or typed words. The
    // bound is normally 0; after allowUntagged it is -1, which lets id 0 through.
    const auto lowerBound = allowUntaggedChip ? -1 : 0;
    int used = 0;
    for (const auto& tag : tags)
    {
        if (tag->getId() <= lowerBound && ! tag->isKeyTag() && ! tag->isTextTag())
            continue;
        int count = 0;
        // When there are counts, a tag that is missing from the map or counted as 0 gets no chip.
        if (! tagCounts.empty())
        {
            const auto found = tagCounts.find (tag->getId());
            count = found != tagCounts.end() ? found->second : 0;
            if (count == 0)
                continue;
        }
        // With five chips and three tags, the first three are filled again and the loop at the end
        // drops two; with seven tags, two more are made.
        auto* chip = used < chips.size() ? chips[used] : makeChip();
        ++used;
        chip->setRemovable (removable);
        chip->setTag (tag);
        chip->setCount (count);
        if (const auto* t = textsFor (*tag))
        {
            chip->setRemoveTooltip (t->crossTooltip);
            chip->setRemoveHelp (t->crossHelpTitle, t->crossHelpText);
            chip->setChipHelp (t->chipHelpTitle, t->chipHelpText);
            chip->setTooltip (TRANS (t->chipTooltip));
        }
        else
        {
            // A reused chip may still carry the texts of its former tag.
            chip->setRemoveTooltip ({});
            chip->setRemoveHelp ({}, {});
            chip->setChipHelp ({}, {});
            chip->setTooltip ({});
        }
        chip->setActions (actions);
        chip->setEnabled (isEnabled());
    }
    while (chips.size() > used)
    {
        content.removeChildComponent (chips.getLast());
        chips.removeLast();
    }
    // Called directly, since new chips do not change this component's size and JUCE would not call
    // it.
    resized();
}

// The chip belongs to chips; content only displays it. Its handlers ask for the tag at the time of
// the click, because a reused chip changes its tag.
TagButton* TagButtonCollection::makeChip()
{
    auto* chip = chips.add (std::make_unique<TagButton>());
    chip->onClick = [this] (TagButton& c, bool left)
    {
        if (onTagClicked != nullptr)
            onTagClicked (c.getTag(), left);
    };
    chip->onRemove = [this] (TagButton& c)
    {
        if (onTagRemoved != nullptr)
            onTagRemoved (c.getTag());
    };
    content.addAndMakeVisible (chip);
    return chip;
}

void TagButtonCollection::setLayoutMode (LayoutMode mode)
{
    layoutMode = mode;
    // Only wrap can grow taller than the view, so it alone gets a vertical scroll bar.
    viewport.setScrollBarsShown (mode == LayoutMode::wrap, false, false, false);
    // resized handles this button only in overflow mode, so it has to be hidden here on leaving
    // that mode.
    if (mode != LayoutMode::overflow)
        overflowButton.setVisible (false);
    resized();
}

void TagButtonCollection::setBorder (juce::BorderSize<int> newBorder)
{
    border = newBorder;
    resized();
}

// Shifts the first chip only; wrapped lines after the first begin at 0.
void TagButtonCollection::setStartX (int x)
{
    startX = x;
    resized();
}

void TagButtonCollection::setActions (AppActions* controller)
{
    // Kept for chips made later as well as passed to the present ones.
    actions = controller;
    for (auto* chip : chips)
        chip->setActions (controller);
}

// Only stored here: chips take these texts in buildChips, so a change shows once the tags are next
// set. The same goes for the three setters below.
void TagButtonCollection::setHelpTexts (const juce::String& tag, const juce::String& genre, const juce::String& label)
{
    texts[0].chipTooltip = tag;
    texts[1].chipTooltip = genre;
    texts[2].chipTooltip = label;
}

void TagButtonCollection::setRemoveTooltips (const juce::String& tag, const juce::String& genre, const juce::String& label)
{
    texts[0].crossTooltip = tag;
    texts[1].crossTooltip = genre;
    texts[2].crossTooltip = label;
}

void TagButtonCollection::setRemoveHelp (const juce::String& tagTitle, const juce::String& tagText,
                                         const juce::String& genreTitle, const juce::String& genreText,
                                         const juce::String& labelTitle, const juce::String& labelText)
{
    texts[0].crossHelpTitle = tagTitle;
    texts[0].crossHelpText = tagText;
    texts[1].crossHelpTitle = genreTitle;
    texts[1].crossHelpText = genreText;
    texts[2].crossHelpTitle = labelTitle;
    texts[2].crossHelpText = labelText;
}

void TagButtonCollection::setChipHelp (const juce::String& tagTitle, const juce::String& tagText,
                                       const juce::String& genreTitle, const juce::String& genreText,
                                       const juce::String& labelTitle, const juce::String& labelText)
{
    texts[0].chipHelpTitle = tagTitle;
    texts[0].chipHelpText = tagText;
    texts[1].chipHelpTitle = genreTitle;
    texts[1].chipHelpText = genreText;
    texts[2].chipHelpTitle = labelTitle;
    texts[2].chipHelpText = labelText;
}

void TagButtonCollection::hideRemoveButtons()
{
    // Remembered too, because buildChips gives this flag to the chips it fills.
    removable = false;
    for (auto* chip : chips)
    {
        chip->setRemovable (false);
        chip->repaint();
    }
}

// Counts a gap after every chip, the last one included: widths 60 and 80 give 146. The start
// offset and the border are not part of it.
int TagButtonCollection::getRequiredWidth() const
{
    int total = 0;
    for (auto* chip : chips)
        total += chip->getWidthNeeded() + gap;
    return total;
}

void TagButtonCollection::resized()
{
    viewport.setBounds (border.subtractedFrom (getLocalBounds()));
    auto available = viewport.getWidth();
    const auto height = viewport.getHeight();
    auto x = startX;
    int line = 0, hidden = 0;
    overflowTags.clear();
    if (layoutMode == LayoutMode::wrap)
        available -= 20;

    for (auto* chip : chips)
    {
        const auto w = chip->getWidthNeeded();
        // An earlier overflow layout may have hidden this chip.
        chip->setVisible (true);
        switch (layoutMode)
        {
            case LayoutMode::singleLine:
                chip->setBounds (x, 0, w, chipHeight);
                break;
            case LayoutMode::wrap:
                // In a viewport 200 wide, 180 are usable. With three chips of 80, the second
                // starts at 83; the third would end at 246, so it goes to x = 0, y = 28.
                if (available < x + w)
                {
                    ++line;
                    x = 0;
                }
                chip->setBounds (x, line * lineHeight, w, chipHeight);
                break;
            case LayoutMode::overflow:
            {
                auto limit = available;
                // With two or more chips, room for the button is set aside even if they would all
                // fit; a lone chip may use the full width.
                if (chips.size() >= 2)
                    limit -= overflowButton.getWidthNeeded();
                // With 200 available and a button of 30, the limit is 170: chips of 80 fit at 0
                // and 83, but a third at 166 does not. x moves on past hidden chips too, so every
                // later chip is hidden as well and the overflow is the tail of the row.
                if (limit < x + w)
                {
                    chip->setVisible (false);
                    overflowTags.push_back (chip->getTag());
                    // The button takes the place of the first hidden chip.
                    if (hidden++ == 0)
                        overflowButton.setBounds (x, 0, overflowButton.getWidthNeeded(), chipHeight);
                }
                else
                    chip->setBounds (x, 0, w, chipHeight);
                break;
            }
        }
        x += w + gap;
    }

    // line counts from 0, so three wrapped lines have line = 2 and need 84 pixels.
    auto contentHeight = height;
    if (layoutMode == LayoutMode::wrap)
        contentHeight = (line + 1) * lineHeight;
    else if (layoutMode == LayoutMode::overflow)
    {
        overflowButton.setCount (hidden);
        overflowButton.setVisible (hidden > 0);
        // The width is asked for again now that the new count is set.
        if (hidden > 0)
            overflowButton.setSize (overflowButton.getWidthNeeded(), chipHeight);
    }
    // The content is never wider than the view, so single-line chips past the right edge are cut
    // off.
    content.setSize (viewport.getWidth(), contentHeight);
}

void TagButtonCollection::enablementChanged()
{
    // Chips made later get the state in buildChips.
    for (auto* chip : chips)
        chip->setEnabled (isEnabled());
}

} // namespace vexa
