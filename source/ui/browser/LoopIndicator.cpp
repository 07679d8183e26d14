/*
 * Shows one sample's type as an icon and lets a right click change it. setItem() hands the cell
 * from one sample to the next, while look() boils down what would be drawn to a short string, so
 * that a repaint is asked for only when it differs from the one paint() last stored. Changes to
 * the sample itself arrive through changeListenerCallback() and always repaint.
 */
#include "ui/browser/LoopIndicator.h"

#include "controller/AppActions.h"
#include "controller/SampleEditActions.h"
#include "state/AudioLibraryItem.h"
#include "ui/kit/ItemListening.h"
#include "ui/kit/Icons.h"
#include "ui/kit/UncachedText.h"

namespace vexa
{

LoopIndicator::LoopIndicator (AppActions* controller)
    : loopImages { IconImage (Icons::create ("loop_icn", juce::Colour (colour))),
                   IconImage (Icons::create ("loop_icn", juce::Colour (highlightColour))) },
      oneShotImages { IconImage (Icons::create ("one_shot_icn", juce::Colour (colour))),
                      IconImage (Icons::create ("one_shot_icn", juce::Colour (highlightColour))) },
      actions (controller)
{
    setInterceptsMouseClicks (true, false);
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };
}

LoopIndicator::~LoopIndicator()
{
    if (item != nullptr)
        item->removeChangeListener (this);
}

juce::String LoopIndicator::tooltipFor (const AudioLibraryItem& sample)
{
    if (sample.getLength() <= 0)
        return juce::translate (waitingText);
    return juce::translate (sample.isLoop() ? "Loop" : "One-shot");
}

void LoopIndicator::setItem (std::shared_ptr<AudioLibraryItem> newItem)
{
    ItemListening::swap (item, std::move (newItem), *this);
    if (item != nullptr)
    {
        setTooltip (tooltipFor (*item));
    }
    if (look() != paintedLook)
        repaint();
}

// Empty for the same states in which paint() draws nothing, so the two conditions must stay alike.
// A highlighted loop gives "hloop", a plain sample without a length "--".
juce::String LoopIndicator::look() const
{
    if (item == nullptr || item->getFileSize() == 0 || item->getPeakLevel() == SampleFile::peakLevelNotMeasured)
        return {};
    juce::String shown (highlighted ? "h" : "-");
    return shown + (item->getLength() <= 0 ? "-" : (item->isLoop() ? "loop" : "one-shot"));
}

void LoopIndicator::setHighlighted (bool on)
{
    if (on == highlighted)
        return;
    highlighted = on;
    repaint();
}

void LoopIndicator::paint (juce::Graphics& g)
{
    // Stored before the early return, so that a blank cell is remembered as blank too.
    paintedLook = look();
    if (item == nullptr || item->getFileSize() == 0 || item->getPeakLevel() == SampleFile::peakLevelNotMeasured)
        return;

    const auto c = juce::Colour (highlighted ? highlightColour : colour);
    if (item->getLength() <= 0)
    {
        g.setColour (c);
        g.setFont ((*fonts)[1].withHeight (16.0f));
        UncachedText::draw (g, "-", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    auto& image = (item->isLoop() ? loopImages : oneShotImages)[highlighted ? 1 : 0];
    // A 15 px square centred across the cell: a width of 40 puts its left edge at 12.5.
    image.drawWithin (g, { (float) getWidth() / 2.0f - 7.5f, 6.0f, 15.0f, 15.0f },
                      juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
}

void LoopIndicator::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
    {
        if (onRowClick != nullptr)
            onRowClick (e);
        return;
    }
    if (item == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (toggleLoopId, juce::translate (item->isLoop() ? "Change to One Shot" : "Change to Loop"));
    // The menu's loop lets other messages in: the table may drop this cell,
    // or hand it another sample, meanwhile.
    const juce::Component::SafePointer<LoopIndicator> self (this);
    // This copy keeps the sample alive while the menu is open and ties the choice to it, even when
    // the cell has moved on to another.
    const auto clicked = item;
    const auto chosen = showMenu (menu);
    // The cell may be gone here, so no member, not even actions, may be read before this check.
    if (self == nullptr)
        return;
    if (chosen == toggleLoopId && actions != nullptr)
        actions->getSampleEdits().toggleItemLoop (clicked);
    repaint();
}

void LoopIndicator::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != item.get())
        return;
    setTooltip (juce::translate (item->isLoop() ? "Loop" : "One-shot"));
    repaint();
}

} // namespace vexa
