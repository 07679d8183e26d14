/*
 * Draws one tag as a chip and reports clicks on it or on its cross. setTag, setCount and
 * setRemovable change the state and ask for a repaint; paint then corrects the width from
 * getWidthNeeded and draws the fill, the strip or key icon, and the label. Two things are shared
 * between chips and counted by user: the key icon, held here, and the TagWidthCache, which
 * supplies the font, text widths and kept label images. The destructor gives both back, so a chip
 * must take each exactly once.
 */
#include "ui/kit/TagButton.h"

#include "controller/AppActions.h"
#include "state/TagKeywords.h"
#include "ui/kit/Palette.h"
#include "ui/kit/ShortSpinLock.h"
#include "ui/kit/TagWidthCache.h"
#include "ui/kit/Icons.h"
#include "ui/kit/UncachedText.h"

#include <cmath>
#include <utility>

namespace vexa
{
namespace
{
    constexpr juce::uint32 chipFill = Palette::lighter, textColour = Palette::grey99;

    // The key icon, parsed once for every chip of the process and dropped
    // with its last user.
    ShortSpinLock keyIconLock;
    // Both values change only under keyIconLock. The pointer is set together with the first user
    // and taken away together with the last.
    juce::Drawable* sharedKeyIcon = nullptr;
    int keyIconUsers = 0;

    // Adds one user, so each call needs one releaseKeyIcon. The caller gets its own copy, and only
    // that copy is turned white.
    std::unique_ptr<juce::Drawable> whiteKeyIcon()
    {
        juce::Drawable* made = nullptr;
        {
            const std::lock_guard<ShortSpinLock> hold (keyIconLock);
            if (sharedKeyIcon == nullptr)
                made = Icons::create ("key_tag_icn").release();
        }
        const std::lock_guard<ShortSpinLock> hold (keyIconLock);
        if (sharedKeyIcon == nullptr)
            std::swap (sharedKeyIcon, made);
        ++keyIconUsers;
        auto copy = sharedKeyIcon->createCopy();
        delete made;
        copy->replaceColour (juce::Colours::black, juce::Colours::white);
        return copy;
    }

    void releaseKeyIcon()
    {
        juce::Drawable* gone = nullptr;
        {
            const std::lock_guard<ShortSpinLock> hold (keyIconLock);
            if (keyIconUsers > 0 && --keyIconUsers == 0)
                std::swap (gone, sharedKeyIcon);
        }
        // Deleted after the lock is let go, so the lock covers just the count and the swap.
        delete gone;
    }

    // Other types get a transparent colour, which paint takes to mean no strip.
    juce::Colour stripColour (TagNode::TagType type)
    {
        switch (type)
        {
            case TagNode::standardTag:
                return juce::Colours::white;
            case TagNode::genreTag:
                return juce::Colour (Palette::violet);
            case TagNode::labelTag:
                return juce::Colour (Palette::success);
            default:
                return {};
        }
    }
} // namespace

// widths is declared before font, so the cache is acquired before its font is read. The release in
// the destructor balances this acquire.
TagButton::TagButton()
    : widths (TagWidthCache::acquire()),
      font (widths.getFont())
{
    cross.highlightWithParent = true;
    // Brings the cross's mouse events to this class's handlers, which tell them apart by
    // eventComponent.
    cross.addMouseListener (this, false);
    // Only over and normal change the help; pressing the cross leaves the text in place.
    cross.onStateChange = [this]
    {
        const auto state = cross.getState();
        if (state == juce::Button::buttonOver)
            showCrossHelp (true);
        else if (state == juce::Button::buttonNormal)
            showCrossHelp (false);
    };
    addAndMakeVisible (cross);
}

TagButton::~TagButton()
{
    cross.removeMouseListener (this);
    // The chip's copy goes first, then its place in the user count.
    keyIcon.setDrawable (nullptr);
    if (tag != nullptr && tag->isKeyTag())
        releaseKeyIcon();
    TagWidthCache::release();
}

// A chip row is given its tags again at every search and result change: a
// chip is drawn again only when what it shows changes.
void TagButton::setTag (TagNode::Ptr newTag)
{
    // The same tag can have a new name, so the label is compared too. A null tag never takes this
    // shortcut.
    if (newTag == tag && newTag != nullptr && getLabel() == shownLabel)
        return;
    // A chip counts as one icon user at most: going from key to key keeps the icon, from another
    // type to key takes one, and from key to another type or null gives it back.
    const auto hadKeyIcon = ! keyIcon.isEmpty();
    tag = std::move (newTag);
    if (tag != nullptr && tag->isKeyTag() && ! hadKeyIcon)
        keyIcon.setDrawable (whiteKeyIcon());
    else if (hadKeyIcon && (tag == nullptr || ! tag->isKeyTag()))
    {
        keyIcon.setDrawable (nullptr);
        releaseKeyIcon();
    }
    shownLabel = getLabel();
    repaint();
}

void TagButton::setCount (int newCount)
{
    if (newCount == count)
        return;
    // The bounds stay as they are here; the owner's layout or the next paint picks up the new
    // width.
    count = newCount;
    shownLabel = getLabel();
    repaint();
}

void TagButton::setRemovable (bool shouldBeRemovable)
{
    // The cross's visibility depends on the enabled state as well, so an equal flag alone is not
    // enough to return early.
    if (shouldBeRemovable == removable && cross.isVisible() == (removable && isEnabled()))
        return;
    removable = shouldBeRemovable;
    cross.setVisible (removable && isEnabled());
    repaint();
}

void TagButton::setRemoveTooltip (const juce::String& text)
{
    removeTooltip = text;
    // Translated here, so callers pass the untranslated text.
    cross.setTooltip (TRANS (text));
}

void TagButton::setRemoveHelp (const juce::String& title, const juce::String& text)
{
    removeHelpTitle = title;
    removeHelpText = text;
}

void TagButton::setChipHelp (const juce::String& title, const juce::String& text)
{
    chipHelpTitle = title;
    chipHelpText = text;
}

// A tag named Bass with a count of 12 gives "BASS (12)", and with a count of 0 or less just
// "BASS". A key ignores the count, and no tag gives an empty string.
juce::String TagButton::getLabel() const
{
    if (tag == nullptr)
        return {};
    if (tag->isKeyTag())
        return TagKeywords::getKeyName (tag->getKey());
    auto label = tag->getName().toUpperCase();
    if (count > 0)
        label << " (" << count << ")";
    return label;
}

int TagButton::getWidthNeeded() const
{
    if (tag == nullptr)
        return 0;
    // A chip without a cross is 13 pixels narrower. For text 50 pixels wide, a plain tag needs 78
    // with the cross and 65 without; a key needs 95 and 82, the extra 17 making room for its icon.
    const auto deduction = removable ? 0 : 13;
    if (tag->isKeyTag())
        return widths.getTextWidth (getLabel()) + 45 - deduction;
    if (count <= 0)
        return widths.getTextWidth (tag->getName().toUpperCase()) + 28 - deduction;
    // Rounded up so a fraction of a pixel is not lost: 50.2 counts as 51.
    return (int) std::ceil (font.getStringWidthFloat (getLabel())) + 28 - deduction;
}

void TagButton::paint (juce::Graphics& g)
{
    if (tag == nullptr)
        return;
    // Catches a width left over from an earlier tag, count or cross setting; the size change also
    // moves the cross through resized.
    if (const auto needed = getWidthNeeded(); needed != getWidth())
        setSize (needed, getHeight());

    // Leaves one pixel free on each side: a chip of 80 by 24 has a fill of 78 by 22 at (1, 1).
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto h = (float) juce::jmax (getHeight() - 2, 0);
    g.setColour (juce::Colour (chipFill));
    if (tag->isTextTag())
        g.drawLine (1.0f, h + 0.5f, w + 1.0f, h + 0.5f, 1.5f);
    else
    {
        g.fillRoundedRectangle (1.0f, 1.0f, w, h, 2.0f);
        if (const auto strip = stripColour (tag->getType()); ! strip.isTransparent())
        {
            g.setColour (strip);
            // The strip is drawn 6 pixels wide to get round left corners, then the fill colour
            // covers it from x = 4, leaving 3 pixels of strip with a straight right edge.
            g.fillRoundedRectangle (1.0f, 1.0f, 6.0f, h, 2.0f);
            g.setColour (juce::Colour (chipFill));
            g.fillRect (4.0f, 1.0f, 4.0f, h);
        }
    }

    g.setColour (juce::Colour (textColour));
    g.setFont (font);
    const auto textWidth = (int) w - (removable ? 20 : 6);
    // Inside the rounded fill by its corners' radius, every pixel is the fill's.
    const auto opaqueFill = tag->isTextTag() ? juce::Rectangle<int>() : juce::Rectangle<int> (3, 3, (int) w - 4, (int) h - 4);
    if (tag->isKeyTag())
    {
        keyIcon.drawWithin (g, { 7.0f, h / 2.0f - 4.0f, 13.0f, 10.0f }, juce::RectanglePlacement::stretchToFit);
        drawLabel (g, juce::Rectangle<int> (25, 5, textWidth, (int) h - 6), opaqueFill);
    }
    else
        drawLabel (g, juce::Rectangle<int> (9, 5, textWidth, (int) h - 6), opaqueFill);
}

// A label whose every inked pixel lies on the chip's opaque fill is drawn,
// and kept as drawn onto that fill; later it is copied: the same pixels,
// without laying out and filling each glyph again. At another scale, or
// where the glyphs reach past the fill, it is drawn each time.
void TagButton::drawLabel (juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> opaqueFill)
{
    const auto label = getLabel();
    // Kept images have one pixel per unit, so at another scale they would be stretched. A typed
    // word has no fill to keep its label on.
    if (opaqueFill.isEmpty() || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        return UncachedText::draw (g, label, area, juce::Justification::centredLeft, false);
    if (label.isEmpty() || ! g.clipRegionIntersects (area))
        return;
    // Holds what the image depends on: the text, where it is placed and cut short, and the fill it
    // must stay inside. A removable 80 by 24 chip gives "BASS|9 5 58 16|3 3 74 18".
    const auto key = label + "|" + area.toString() + "|" + opaqueFill.toString();
    // An entry with a null image records that the label did not fit the fill, so its outlines are
    // not worked out again at each paint.
    if (const auto* kept = widths.findLabel (key))
    {
        // Cut by the clip, the fill beneath may show the colour behind it.
        if (kept->image.isNull() || ! g.getClipBounds().contains (kept->bounds()))
            UncachedText::draw (g, label, area, juce::Justification::centredLeft, false);
        else
            g.drawImageAt (kept->image, kept->position.x, kept->position.y);
        return;
    }

    // The first paint draws directly; the layout below only prepares the image for later ones.
    UncachedText::draw (g, label, area, juce::Justification::centredLeft, false);
    juce::GlyphArrangement arrangement;
    arrangement.addCurtailedLineOfText (font, label, 0.0f, 0.0f, (float) area.getWidth(), false);
    // Moves the line from the origin into the label's area, so the outlines below are in the
    // chip's coordinates.
    arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), (float) area.getX(), (float) area.getY(),
                               (float) area.getWidth(), (float) area.getHeight(), juce::Justification::centredLeft);
    juce::Path outlines;
    arrangement.createPath (outlines);
    // One pixel round the outlines holds every pixel they touch; the image
    // starts at or before each glyph's origin, so that a glyph is placed in it
    // at the same fraction of a pixel as on the chip.
    auto inked = outlines.getBounds().getSmallestIntegerContainer().expanded (1);
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        inked = inked.getUnion (inked.withLeft ((int) std::floor (arrangement.getGlyph (i).getLeft())));
    TagWidthCache::KeptLabel made;
    // If this fails, made keeps its null image and is stored all the same, as the mark that this
    // label is to be drawn directly.
    if (! inked.isEmpty() && opaqueFill.contains (inked))
    {
        made.position = inked.getPosition();
        // Left uncleared because fillAll covers the whole image next.
        made.image = juce::Image (juce::Image::ARGB, inked.getWidth(), inked.getHeight(), false);
        juce::Graphics into (made.image);
        into.fillAll (juce::Colour (chipFill));
        into.setColour (juce::Colour (textColour));
        // The shift is in whole pixels: a glyph at x = 9.4 lands at 0.4 in an image that starts at
        // 9, so its edges are smoothed as on the chip.
        arrangement.draw (into, juce::AffineTransform::translation ((float) -inked.getX(), (float) -inked.getY()));
    }
    widths.keepLabel (key, std::move (made));
}

void TagButton::resized()
{
    // On a chip 78 wide the cross covers x = 64 to 71.
    cross.setBounds (getWidth() - 14, 9, 7, 7);
}

void TagButton::showCrossHelp (bool show)
{
    if (actions == nullptr)
        return;
    if (show)
        actions->getSearchActions().setQuickHelp (removeHelpTitle, removeHelpText);
    else
        actions->getSearchActions().setQuickHelp ({}, {});
}

void TagButton::mouseEnter (const juce::MouseEvent& e)
{
    // The cross's own events also arrive here, but its help comes from onStateChange. A chip that
    // cannot be removed shows no help.
    if (! removable || e.eventComponent == &cross)
        return;
    if (actions != nullptr)
        actions->getSearchActions().setQuickHelp (chipHelpTitle, chipHelpText);
    cross.repaint();
}

void TagButton::mouseExit (const juce::MouseEvent& e)
{
    if (! removable || e.eventComponent == &cross)
        return;
    cross.repaint();
}

void TagButton::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    // JUCE still lists the released button in the modifiers of a mouse-up event.
    const auto left = e.mods.isLeftButtonDown();
    // Only a left click on the cross removes; a right click there goes to onClick with left set to
    // false.
    if (left && removable && e.eventComponent == &cross)
    {
        if (onRemove != nullptr)
            onRemove (*this);
    }
    else if (onClick != nullptr)
        onClick (*this, left);
}

void TagButton::enablementChanged()
{
    setAlpha (isEnabled() ? 1.0f : 0.5f);
    // The same rule as in setRemovable, applied again because the enabled half of it has changed.
    cross.setVisible (removable && isEnabled());
}

} // namespace vexa
