/*
 * Shows the key name of one sample and listens to that sample for changes. setItem moves the
 * listening from the old sample to the new one and repaints only if the text differs from what
 * paint last drew.
 */
#include "ui/browser/KeyCell.h"

#include "state/AudioLibraryItem.h"
#include "ui/kit/ItemListening.h"
#include "ui/kit/UncachedText.h"

namespace vexa
{

KeyCell::KeyCell()
{
    setInterceptsMouseClicks (false, false);
}

KeyCell::~KeyCell()
{
    if (item != nullptr)
        item->removeChangeListener (this);
}

void KeyCell::setItem (std::shared_ptr<AudioLibraryItem> newItem)
{
    ItemListening::swap (item, std::move (newItem), *this);
    if (look() != paintedLook)
        repaint();
}

juce::String KeyCell::look() const
{
    // No sample gives an empty text, which differs from the dash of a sample without a valid key,
    // so going from one to the other repaints.
    return item != nullptr ? textFor (item->getKey()) : juce::String();
}

juce::String KeyCell::textFor (int key)
{
    if (key < SampleFile::firstKey || key > SampleFile::lastKey)
        return "-";
    return SampleFile::keyNames[(size_t) key];
}

void KeyCell::paint (juce::Graphics& g)
{
    paintedLook = look();
    if (item == nullptr)
        return;
    g.setFont ((*fonts)[1].withHeight (16.0f));
    g.setColour (juce::Colour (textColour));
    UncachedText::drawFitted (g, textFor (item->getKey()), { 2, 0, getWidth() - 4, getHeight() }, juce::Justification::centred, 1, 0.5f);
}

void KeyCell::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Ignores a broadcaster other than the sample now held.
    if (source == item.get())
        repaint();
}

} // namespace vexa
