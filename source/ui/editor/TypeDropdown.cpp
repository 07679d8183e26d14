/*
 * Paints a tag type as text and changes it through a popup menu. A left click opens the menu
 * without waiting; its answer arrives later in applyMenuResult(), which turns the item id into a
 * TagNode type for setType() to store. While the type is not choosable, clicks are ignored and no
 * arrow is drawn.
 */
#include "ui/editor/TypeDropdown.h"

#include "state/TagNode.h"

namespace vexa
{

TypeDropdown::TypeDropdown()
{
    setName ("TypeDropdown");
}

void TypeDropdown::setType (int newType)
{
    type = newType;
    repaint();
}

void TypeDropdown::setChoosable (bool canChoose)
{
    choosable = canChoose;
    repaint();
}

juce::String TypeDropdown::nameOf (int tagType)
{
    switch (tagType)
    {
        case TagNode::standardTag:
            return TRANS ("Tag");
        case TagNode::genreTag:
            return TRANS ("Genre");
        case TagNode::labelTag:
            return TRANS ("Label");
        // A type without a name gives an empty string, so paint() shows only the "Type:" label.
        default:
            return {};
    }
}

void TypeDropdown::paint (juce::Graphics& g)
{
    const auto over = isMouseOver (true);
    g.setColour (juce::Colour (labelColour));
    g.drawText (TRANS ("Type:"), getLocalBounds(), juce::Justification::centredLeft, false);

    if (choosable)
    {
        g.setColour (over ? juce::Colours::white : juce::Colour (labelColour));
        juce::Path chevron;
        // A downward arrow 10 wide and 5 high, at fixed x 77 to 87 whatever the length of the
        // name.
        chevron.startNewSubPath (77.0f, 10.0f);
        chevron.lineTo (82.0f, 15.0f);
        chevron.lineTo (87.0f, 10.0f);
        g.strokePath (chevron, juce::PathStrokeType (2.0f));
    }

    g.setColour (over ? juce::Colours::white : juce::Colour (nameColour));
    g.drawText (nameOf (type), juce::Rectangle<int> (37, 0, getWidth(), getHeight()),
                juce::Justification::centredLeft, true);
}

void TypeDropdown::mouseUp (const juce::MouseEvent& e)
{
    // On mouse up, JUCE still reports the button that was just released, so this lets left clicks
    // through and stops right clicks.
    if (! choosable || ! e.mods.isLeftButtonDown())
        return;

    juce::PopupMenu menu;
    menu.addItem (tagItem, TRANS ("Tag"));
    menu.addItem (labelItem, TRANS ("Label"));
    menu.addItem (genreItem, TRANS ("Genre"));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safe = juce::Component::SafePointer<TypeDropdown> (this)] (int result)
                        {
                            // The menu can outlast this component; the pointer is then null and
                            // the answer is dropped.
                            if (safe != nullptr)
                                safe->applyMenuResult (result);
                        });
}

void TypeDropdown::applyMenuResult (int itemId)
{
    if (itemId == tagItem)
        setType (TagNode::standardTag);
    else if (itemId == labelItem)
        setType (TagNode::labelTag);
    else if (itemId == genreItem)
        setType (TagNode::genreTag);
    repaint();
}

} // namespace vexa
