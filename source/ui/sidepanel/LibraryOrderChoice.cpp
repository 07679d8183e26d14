/*
 * Shows the libraries' sort order as a short text with a chevron and lets clicks change it in the
 * layout. A click writes the layout and calls onChange; the text is not changed there but in
 * changeListenerCallback(), when the layout's change message arrives. New text resizes the
 * component, and textWidth() is the shared measure for the size, the chevron's place and, through
 * getWidth(), the clickable zone.
 */
#include "ui/sidepanel/LibraryOrderChoice.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"

namespace vexa
{

namespace
{
    constexpr juce::uint32 textColour = Palette::grey99;
    constexpr int chevronWidth = 10;
} // namespace

LibraryOrderChoice::LibraryOrderChoice()
{
    // PopupMenu::show() blocks until the menu is closed, which lets mouseUp() use its answer
    // directly.
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };
}

LibraryOrderChoice::~LibraryOrderChoice()
{
    if (layout != nullptr)
        layout->removeChangeListener (this);
}

void LibraryOrderChoice::init()
{
    setTooltip ("Library sort order");
    if (actions == nullptr)
        return;
    layout = actions->getModel().getLayoutState();
    layout->addChangeListener (this);
    layout->sendChangeMessage();
}

// Joins the property's name and the direction, so sorting by name forwards reads "Name (ASC)".
// Custom order has a text although the chevron's menu does not offer it.
juce::String LibraryOrderChoice::textFor (int sortField, bool forwards)
{
    juce::String result;
    switch (sortField)
    {
        case FileSource::SortByName:
            result = "Name ";
            break;
        case FileSource::SortByOrder:
            result = "Custom ";
            break;
        case FileSource::SortByRegistration:
            result = "Date added ";
            break;
        default:
            result = "Name";
            break;
    }
    return result + (forwards ? "(ASC)" : "(DESC)");
}

void LibraryOrderChoice::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto newText = textFor ((int) layout->librarySortField.get(), layout->librarySortForwards.get());
    if (newText == text)
        return;
    text = newText;
    fitToText();
    repaint();
}

int LibraryOrderChoice::textWidth() const
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// Text measured at 60.3 counts as 61 and makes the component 81 wide: 6 before the text, 4 after
// it and 10 for the chevron, which starts at x 71.
void LibraryOrderChoice::fitToText()
{
    setSize (textWidth() + 20, 10);
}

void LibraryOrderChoice::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (textColour));
    g.setFont (font);
    g.drawText (text, 6, 0, 100, 10, juce::Justification::centredLeft, true);

    const auto x = (float) (textWidth() + 10);
    const float y = 3.0f, w = 10.0f, h = 5.0f;
    juce::Path chevron;
    chevron.startNewSubPath (x, y);
    chevron.lineTo (x + w / 2.0f, y + h);
    chevron.lineTo (x + w, y);
    g.setColour (overChevron ? juce::Colours::white : juce::Colour (textColour));
    g.strokePath (chevron, juce::PathStrokeType (2.0f));

    // Sizing from paint keeps the chooser fitted after a font or text change.
    if (getWidth() != textWidth() + 20 || getHeight() != 10)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<LibraryOrderChoice> (this)]
                                         {
                                             // This runs after paint() has returned, when the
                                             // chooser may already be deleted.
                                             if (safe != nullptr)
                                                 safe->fitToText(); });
}

void LibraryOrderChoice::mouseMove (const juce::MouseEvent& e)
{
    overChevron = e.x > getWidth() - chevronWidth;
    if (overChevron)
        showHelp ("Sort Property", "Click to choose sort property.");
    else
        showHelp ("Library Sort Order", "Click to change sort order.");
    repaint();
}

void LibraryOrderChoice::mouseExit (const juce::MouseEvent&)
{
    overChevron = false;
    clearHelp();
    repaint();
}

void LibraryOrderChoice::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || layout == nullptr)
        return;

    if (e.x > getWidth() - chevronWidth)
    {
        const auto field = (int) layout->librarySortField.get();
        juce::PopupMenu menu;
        menu.addItem (nameItemId, "Name", true, field == FileSource::SortByName);
        menu.addItem (dateItemId, "Date added", true, field == FileSource::SortByRegistration);
        const juce::Component::SafePointer<LibraryOrderChoice> self (this);
        const auto chosen = showMenu (menu);
        // The menu runs its own event loop, in which the chooser can be deleted; no member may be
        // touched before this test.
        if (self == nullptr)
            return;
        // A dismissed menu answers 0 and falls outside 1000 to 1002. An accepted answer is passed
        // on less 1000, so Date added goes in as sort field 2.
        if (chosen < nameItemId || chosen > dateItemId)
            return;
        layout->setLibrarySortField (chosen - nameItemId);
    }
    else
    {
        layout->librarySortForwards = ! layout->librarySortForwards.get();
        layout->sendChangeMessage();
    }
    // Also called when the property already in force is chosen again.
    if (onChange != nullptr)
        onChange();
}

} // namespace vexa
