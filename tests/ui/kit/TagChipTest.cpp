/*
 * Checks tag chips, the row that holds them, the overflow button and the cross, by measuring
 * widths, painting into images and delivering mouse releases by hand. Chips share one cache of
 * text widths and drawn labels that counts its users, so a test that calls acquire must also call
 * release. A chip takes its label, width and icon from its tag, its count and whether it can be
 * removed. The row reuses its chips when it is given other tags, so nothing of an earlier tag may
 * remain on them.
 */
#include "state/TagKeywords.h"
#include "ui/kit/TagButton.h"
#include "ui/kit/TagButtonCollection.h"
#include "ui/kit/TagOverflowButton.h"
#include "ui/kit/TagWidthCache.h"
#include "ui/kit/XButton.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa::test
{
namespace
{
    // The default id serves tests where a chip stands alone; the row test passes a different id
    // for each tag.
    TagNode::Ptr makeTag (const juce::String& name, TagNode::TagType type, int id = 42)
    {
        return std::make_shared<TagNode> (name, id, nullptr, type);
    }

    // A release of the given buttons whose event comes from `from` and is delivered to `to`.
    void release (juce::Component& to, juce::Component& from, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        // The position is (0, 0) whichever component the event comes from, so a chip can tell a
        // release on its cross from one on its body only by the event's component. The call is
        // direct and takes effect before it returns.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, buttons,
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &from, &from, now,
                                      {}, now, 1, false);
        to.mouseUp (event);
    }

    // The callbacks keep a pointer to this object, so it must stay alive and unmoved for as long
    // as the chip can fire them.
    struct Clicks
    {
        int removed = 0, leftClicks = 0, otherClicks = 0;

        void attach (TagButton& chip)
        {
            chip.onRemove = [this] (TagButton&)
            { ++removed; };
            // The conditional picks one of the two counters and the increment applies to that one,
            // so a release counts as either left or other.
            chip.onClick = [this] (TagButton&, bool left)
            { ++(left ? leftClicks : otherClicks); };
        }
    };
} // namespace

TEST (TagChips, WidthsFollowTheUpperCaseTextAndTheCross)
{
    TagButton chip;
    auto& widths = TagWidthCache::acquire();
    chip.setTag (makeTag ("kick", TagNode::standardTag));
    const auto textWidth = widths.getTextWidth ("KICK");
    // A new chip is removable, which costs 28 px beyond the text. Without the cross it is 15, so
    // the cross takes up 13 px.
    EXPECT_EQ (chip.getWidthNeeded(), textWidth + 28);
    chip.setRemovable (false);
    EXPECT_EQ (chip.getWidthNeeded(), textWidth + 15);
    EXPECT_FALSE (chip.getCross().isVisible());

    chip.setRemovable (true);
    chip.setCount (12);
    EXPECT_EQ (chip.getLabel(), "KICK (12)");
    // The label with its count is measured straight from the font and rounded up to a whole pixel:
    // a text 60.2 px wide would give 61 + 28 = 89.
    EXPECT_EQ (chip.getWidthNeeded(), (int) std::ceil (widths.getFont().getStringWidthFloat ("KICK (12)")) + 28);
    EXPECT_GT (chip.getWidthNeeded(), textWidth + 28);
    chip.setCount (0);
    EXPECT_EQ (chip.getLabel(), "KICK");
    // Balances the acquire above. A user left behind would break the test that expects the count
    // to be 0 at its start.
    TagWidthCache::release();
}

TEST (TagChips, KeyChipsShowTheKeyIconAndTheKeysName)
{
    TagButton chip;
    auto key = makeTag ("ignored", TagNode::keyTag);
    // The key is set before the tag reaches the chip. The label then comes from the key's name,
    // and the tag's own name is not shown.
    key->setKey (2);
    chip.setTag (key);
    EXPECT_TRUE (chip.hasKeyIcon());
    EXPECT_EQ (chip.getLabel(), TagKeywords::getKeyName (2));
    auto& widths = TagWidthCache::acquire();
    // The 45 px are the 28 of a removable chip plus 17 for the key icon.
    EXPECT_EQ (chip.getWidthNeeded(), widths.getTextWidth (TagKeywords::getKeyName (2)) + 45);
    TagWidthCache::release();
    chip.setTag (makeTag ("bass", TagNode::genreTag));
    EXPECT_FALSE (chip.hasKeyIcon());
}

TEST (TagChips, TheWidthCacheMeasuresATextOnceAndLivesWithItsUsers)
{
    EXPECT_EQ (TagWidthCache::getNumUsers(), 0);
    {
        TagButton first, second;
        EXPECT_EQ (TagWidthCache::getNumUsers(), 2);
        first.setTag (makeTag ("Snare", TagNode::standardTag));
        second.setTag (makeTag ("Snare", TagNode::standardTag));
        auto& widths = TagWidthCache::acquire();
        const auto before = widths.size();
        first.getWidthNeeded();
        second.getWidthNeeded();
        // Two chips with the same text may add one entry at most. The bound also allows none, in
        // case the width was already stored when the tag was set.
        EXPECT_LE (widths.size(), before + 1);
        // Stored under the text as given, measured in upper case.
        EXPECT_EQ (widths.getTextWidth ("snare"), widths.getTextWidth ("SNARE"));
        TagWidthCache::release();
    }
    EXPECT_EQ (TagWidthCache::getNumUsers(), 0);
}

TEST (TagChips, TheCrossRemovesAndTheChipClicks)
{
    TagButton chip;
    chip.setBounds (0, 0, 100, 24);
    chip.setTag (makeTag ("kick", TagNode::standardTag));
    Clicks clicks;
    clicks.attach (chip);

    release (chip, chip.getCross());
    EXPECT_EQ (clicks.removed, 1);
    release (chip, chip);
    EXPECT_EQ (clicks.leftClicks, 1);
    release (chip, chip, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks.otherClicks, 1);

    // Not removable: every release is a click.
    chip.setRemovable (false);
    release (chip, chip.getCross());
    EXPECT_EQ (clicks.removed, 1);
    // The cross of a chip that cannot be removed acts as part of its body, so this release raises
    // the left clicks from 1 to 2.
    EXPECT_EQ (clicks.leftClicks, 2);

    // Disabled: nothing.
    chip.setEnabled (false);
    release (chip, chip);
    EXPECT_EQ (clicks.leftClicks, 2);
}

TEST (TagChips, DisablingARowOfFixedChipsKeepsTheirCrossesHidden)
{
    juce::Component row;
    TagButton chip;
    row.addAndMakeVisible (chip);
    chip.setTag (makeTag ("kick", TagNode::standardTag));
    chip.setRemovable (false);
    row.setEnabled (false);
    // JUCE keeps a component's alpha in 8 bits, so 0.5 cannot be read back exactly and the check
    // needs a tolerance.
    EXPECT_NEAR (chip.getAlpha(), 0.5f, 0.01f);
    row.setEnabled (true);
    EXPECT_NEAR (chip.getAlpha(), 1.0f, 0.01f);
    // Enabling the row again must not bring back the cross of a chip that is not removable. A
    // removable chip, checked next, shows its cross until the row is disabled.
    EXPECT_FALSE (chip.getCross().isVisible());

    chip.setRemovable (true);
    EXPECT_TRUE (chip.getCross().isVisible());
    row.setEnabled (false);
    EXPECT_FALSE (chip.getCross().isVisible());
}

// A chip's label is drawn once and kept as drawn onto the chip's fill; every
// later paint of that label, by this chip or another, copies it and shows the
// same pixels. A typed word's label has no fill beneath it and is drawn each time.
TEST (TagChips, ALabelIsDrawnOnceThenCopiedWithTheSamePixels)
{
    // kept tells whether the first paint is expected to store the label for later copies; of the
    // cases below only the typed word is not kept.
    struct Case
    {
        TagNode::TagType type;
        int count;
        bool removable, kept;
    };
    const Case cases[] = {
        { TagNode::standardTag, 0, false, true }, { TagNode::standardTag, 12, true, true },
        { TagNode::genreTag, 0, false, true },    { TagNode::labelTag, 0, true, true },
        { TagNode::keyTag, 0, false, true },      { TagNode::textTag, 0, true, false },
    };
    const auto paintOf = [] (TagButton& chip)
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1e1e1e));
        // paintEntireComponent draws from the component's own top left, so the origin is moved to
        // the chip's position first. The grey fill gives each paint the same opaque ground to
        // blend with.
        g.setOrigin (chip.getPosition());
        chip.paintEntireComponent (g, true);
        return image;
    };
    const auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    for (const auto& c : cases)
    {
        TagButton first, second;
        auto& widths = TagWidthCache::acquire();
        const auto tag = makeTag ("Kick Drum", c.type);
        if (c.type == TagNode::keyTag)
            tag->setKey (3);
        // Both chips get the same tag, count and position, so any differing pixel comes from the
        // way the label was drawn. The bounds come last because the needed width depends on the
        // other settings.
        for (auto* chip : { &first, &second })
        {
            chip->setRemovable (c.removable);
            chip->setTag (tag);
            chip->setCount (c.count);
            chip->setBounds (7, 3, chip->getWidthNeeded(), TagButton::preferredHeight);
        }
        // Read after the chips are set up, so the difference counts only labels made by painting.
        // The first paint may add one, and the two later ones must add none.
        const auto madeBefore = widths.getNumLabelsMade();
        const auto drawn = paintOf (first);
        EXPECT_EQ (widths.getNumLabelsMade(), madeBefore + (c.kept ? 1 : 0)) << first.getLabel();
        const auto again = paintOf (first);
        const auto other = paintOf (second);
        EXPECT_EQ (widths.getNumLabelsMade(), madeBefore + (c.kept ? 1 : 0)) << first.getLabel();
        EXPECT_TRUE (samePixels (drawn, again)) << first.getLabel();
        EXPECT_TRUE (samePixels (drawn, other)) << first.getLabel();
        TagWidthCache::release();
    }
}

TEST (TagChips, ChipsSizeThemselvesAndPaintEveryType)
{
    for (auto type : { TagNode::standardTag, TagNode::keyTag, TagNode::textTag, TagNode::genreTag, TagNode::labelTag,
                       TagNode::favouritesChip })
    {
        TagButton chip;
        // The name holds bytes outside ASCII, so it is wrapped in CharPointer_UTF8 to be read as
        // UTF-8.
        chip.setTag (makeTag (juce::CharPointer_UTF8 ("d\xc3\xa9j\xc3\xa0 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x8e\xb9"), type));
        // The width of 10 is deliberately too small: the chip has to widen itself to its needed
        // width while its position stays at (5, 1).
        chip.setBounds (5, 1, 10, TagButton::preferredHeight);
        juce::Image image (juce::Image::ARGB, 400, 30, true);
        juce::Graphics g (image);
        chip.paintEntireComponent (g, true);
        EXPECT_EQ (chip.getWidth(), chip.getWidthNeeded()) << (int) type;
        EXPECT_EQ (chip.getPosition(), juce::Point<int> (5, 1));
    }
}

// A row that shows another file's tags gives its chips the new tags: each
// chip then has only its new tag's texts and reports its new tag.
TEST (TagChips, ARowShowingOtherTagsGivesEachChipItsNewTagAlone)
{
    TagButtonCollection row;
    row.setBounds (0, 0, 600, 28);
    row.setRemoveTooltips ("Remove tag", "Remove genre", "Remove label");
    row.setHelpTexts ("Tag chip", "Genre chip", "Label chip");
    TagNode::Ptr clicked;
    row.onTagClicked = [&clicked] (const TagNode::Ptr& tag, bool)
    { clicked = tag; };

    row.setTags ({ makeTag ("kick", TagNode::standardTag, 1), makeTag ("house", TagNode::genreTag, 2),
                   makeTag ("label", TagNode::labelTag, 3) },
                 false);
    ASSERT_EQ (row.getNumChips(), 3);
    // The pointer is kept to show that the row reuses this very chip for the next tags.
    auto* first = row.getChip (0);
    EXPECT_EQ (first->getTooltip(), "Tag chip");

    const auto key = makeTag ("C", TagNode::keyTag, 4);
    row.setTags ({ key }, false);
    ASSERT_EQ (row.getNumChips(), 1);
    EXPECT_EQ (row.getChip (0), first);
    EXPECT_EQ (first->getTag(), key);
    EXPECT_TRUE (first->hasKeyIcon());
    // A key tag has no help or remove text of its own, so the texts left from the earlier standard
    // tag must be cleared, not kept.
    EXPECT_EQ (first->getTooltip(), juce::String());
    EXPECT_EQ (first->getCross().getTooltip(), juce::String());
    release (*first, *first);
    EXPECT_EQ (clicked, key);

    // Going from one chip back to two must drop the key icon from the first and give the second
    // its genre text, with both under the same parent.
    row.setTags ({ makeTag ("snare", TagNode::standardTag, 5), makeTag ("pop", TagNode::genreTag, 6) }, false);
    ASSERT_EQ (row.getNumChips(), 2);
    EXPECT_FALSE (row.getChip (0)->hasKeyIcon());
    EXPECT_EQ (row.getChip (1)->getTooltip(), "Genre chip");
    EXPECT_EQ (row.getChip (1)->getParentComponent(), row.getChip (0)->getParentComponent());
}

TEST (TagChips, TheOverflowButtonIsItsCountPlusThirtyWide)
{
    TagOverflowButton overflow;
    overflow.setCount (3);
    // The shared pointer keeps the fonts alive while the test measures the digit with the same
    // kind of font as it expects of the button.
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    const auto font = fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f);
    EXPECT_EQ (overflow.getWidthNeeded(), (int) std::ceil (font.getStringWidthFloat ("3")) + 30);
    int clicks = 0;
    overflow.onClick = [&] (const juce::MouseEvent&)
    { ++clicks; };
    release (overflow, overflow);
    release (overflow, overflow, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks, 1);
}

TEST (TagChips, TheCrossTakesItsHoverColourOnlyWhileEnabled)
{
    juce::Component parent;
    XButton cross (juce::Colour (0xffffffff), juce::Colour (0xffcccccc));
    parent.addAndMakeVisible (cross);
    EXPECT_EQ (cross.getCurrentColour (false), juce::Colour (0xffffffff));
    EXPECT_EQ (cross.getCurrentColour (true), juce::Colour (0xffcccccc));
    cross.setEnabled (false);
    // The argument says whether the pointer is over the cross, so no mouse is needed; a disabled
    // cross ignores it and keeps its normal colour.
    EXPECT_EQ (cross.getCurrentColour (true), juce::Colour (0xffffffff));
    int clicks = 0;
    cross.onClick = [&]
    { ++clicks; };
    // Enabled again first, because a disabled JUCE button ignores a triggered click. triggerClick
    // only posts a message, so the loop has to run before the count can change.
    cross.setEnabled (true);
    cross.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return clicks == 1; }));
}

} // namespace vexa::test
