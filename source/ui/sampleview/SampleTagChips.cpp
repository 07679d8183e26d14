/*
 * Filters and orders a sample's tags, builds one button per remaining tag and lays the buttons out
 * in a single row. setTags() replaces both lists and then calls resized(), which measures the
 * button texts and stores in numVisible how many leading chips fit. Because tags and chips share
 * one order and index, getOverflowTags() can hand out the rest of the list from numVisible on.
 * Clicks and hover changes leave through the three std::function members, each checked for being
 * set before it is called, so nothing here changes a sample.
 */
#include "ui/sampleview/SampleTagChips.h"

#include <algorithm>

namespace vexa
{

namespace
{
    constexpr juce::uint32 chipColour = 0xff333333, chipTextColour = 0xffcccccc, overflowOnColour = 0xff014bff;
    constexpr float chipFontHeight = 13.0f;
    constexpr int categoryRootType = 7;

    // The result indexes the three-entry text arrays below, so it has to stay within 0 to 2. Type
    // 5 gives 1 and type 6 gives 2; other types fall back to the plain tag texts at 0.
    int kindOf (const TagNode& tag)
    {
        switch ((int) tag.getType())
        {
            case 5:
                return 1;
            case 6:
                return 2;
            default:
                return 0;
        }
    }
} // namespace

juce::String SampleTagChips::helpTitleFor (const TagNode& tag)
{
    // Holds the untranslated literals; TRANS runs at every call, so a language switched later
    // still takes effect.
    static const char* titles[] = { "Tag", "Genre", "Label" };
    return TRANS (titles[kindOf (tag)]);
}

juce::String SampleTagChips::helpTextFor (const TagNode& tag)
{
    static const char* texts[] = { "This tag is associated with this sample.", "This genre is associated with this sample.",
                                   "This label is associated with this sample." };
    return TRANS (texts[kindOf (tag)]);
}

juce::String SampleTagChips::tooltipFor (const TagNode& tag)
{
    static const char* texts[] = { "Remove tag from this sample, does not delete tag from database",
                                   "Remove genre from this sample, does not delete genre from database",
                                   "Remove label from this sample, does not delete label from database" };
    return TRANS (texts[kindOf (tag)]);
}

SampleTagChips::SampleTagChips()
{
    // The row itself lets clicks through while its chips still receive them, so the gaps between
    // chips don't block what lies behind.
    setInterceptsMouseClicks (false, true);
    overflow.setColour (juce::TextButton::buttonColourId, juce::Colour (chipColour));
    overflow.setColour (juce::TextButton::buttonOnColourId, juce::Colour (overflowOnColour));
    overflow.setColour (juce::TextButton::textColourOffId, juce::Colour (chipTextColour));
    overflow.onClick = [this]
    {
        if (onOverflowClicked != nullptr)
            onOverflowClicked (getOverflowTags());
    };
    addChildComponent (overflow);
}

void SampleTagChips::setTags (std::vector<TagNode::Ptr> newTags)
{
    // Null pointers must go before the sort, whose comparison dereferences the tags.
    newTags.erase (std::remove_if (newTags.begin(), newTags.end(),
                                   [] (const TagNode::Ptr& tag)
                                   { return tag == nullptr || (int) tag->getType() == categoryRootType; }),
                   newTags.end());
    std::stable_sort (newTags.begin(), newTags.end(),
                      [] (const TagNode::Ptr& a, const TagNode::Ptr& b)
                      {
                          if (a->getType() != b->getType())
                              return a->getType() < b->getType();
                          return a->getName().toLowerCase() < b->getName().toLowerCase();
                      });
    tags = std::move (newTags);
    chips.clear();
    for (const auto& tag : tags)
    {
        auto* chip = chips.add (std::make_unique<juce::TextButton> (tag->getName() + juce::String::fromUTF8 ("  \xc3\x97")));
        chip->setColour (juce::TextButton::buttonColourId, juce::Colour (chipColour));
        chip->setColour (juce::TextButton::textColourOffId, juce::Colour (chipTextColour));
        chip->setTooltip (tooltipFor (*tag));
        chip->onClick = [this, tag]
        {
            if (onTagRemoved != nullptr)
                onTagRemoved (tag);
        };
        chip->onStateChange = [this, tag, chip]
        {
            if (onChipHelp == nullptr)
                return;
            // A pressed chip matches neither case, so its help stays while the button is held;
            // back at normal, empty texts are sent.
            if (chip->getState() == juce::Button::buttonOver)
                onChipHelp (tag, helpTitleFor (*tag), helpTextFor (*tag));
            else if (chip->getState() == juce::Button::buttonNormal)
                onChipHelp (tag, {}, {});
        };
        addChildComponent (chip);
    }
    resized();
}

juce::Button* SampleTagChips::getChip (int index) const
{
    // OwnedArray returns null for an index out of range.
    return chips[index];
}

std::vector<TagNode::Ptr> SampleTagChips::getOverflowTags() const
{
    return { tags.begin() + juce::jmin ((int) tags.size(), numVisible), tags.end() };
}

void SampleTagChips::setOverflowHighlighted (bool on)
{
    overflowHighlighted = on;
    overflow.setToggleState (on, juce::dontSendNotification);
}

void SampleTagChips::resized()
{
    const juce::Font font (chipFontHeight);
    const auto widthOf = [&font] (const juce::String& text)
    { return juce::roundToInt (font.getStringWidthFloat (text)) + chipPadding + crossWidth; };
    std::vector<int> widths;
    for (auto* chip : chips)
        widths.push_back (widthOf (chip->getButtonText()));

    // As many chips as fit, leaving room for the overflow chip when some don't.
    const auto available = getWidth();
    int total = 0, fit = 0;
    for (size_t i = 0; i < widths.size(); ++i)
    {
        // Every chip but the last must also leave room for a gap and the overflow chip, 4 + 34.
        // Three chips of 60 in a width of 200 need 98, 162 and 188, so all fit; in 180 the third
        // fails, fit is 2 and the overflow chip starts at x = 128.
        const auto needed = total + widths[i] + (i + 1 < widths.size() ? chipGap + overflowWidth : 0);
        if (needed > available)
            break;
        total += widths[i] + chipGap;
        ++fit;
    }
    numVisible = fit;
    int x = 0;
    for (int i = 0; i < chips.size(); ++i)
    {
        chips[i]->setVisible (i < fit);
        if (i < fit)
        {
            chips[i]->setBounds (x, 0, widths[(size_t) i], getHeight());
            x += widths[(size_t) i] + chipGap;
        }
    }
    const auto hidden = chips.size() - fit;
    overflow.setVisible (hidden > 0);
    overflow.setButtonText ("+" + juce::String (hidden));
    overflow.setBounds (x, 0, overflowWidth, getHeight());
}

} // namespace vexa
