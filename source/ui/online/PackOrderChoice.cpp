/*
 * Shows the pack sort order held in LayoutState and changes it on a click. Clicks write to the
 * layout only; the new text comes back through changeListenerCallback(), which also resizes the
 * control. init() has to run first, since it sets the font used for measuring and finds the
 * layout; without actions there is no layout and clicks do nothing.
 */
#include "ui/online/PackOrderChoice.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    constexpr juce::uint32 grey = Palette::grey99;
    constexpr int arrowZone = 10;
} // namespace

PackOrderChoice::PackOrderChoice()
{
    setName ("Pack Order Choice");
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };
}

PackOrderChoice::~PackOrderChoice()
{
    if (layout != nullptr)
        layout->removeChangeListener (this);
}

// The font is set before the listener is added, because the notification measures the text with
// it.
void PackOrderChoice::init()
{
    font = fonts->withPointHeight (EmbeddedFonts::signikaRegular, 11.0f).withHeight (11.0f);
    setTooltip (TRANS ("Pack sort order"));
    if (actions == nullptr)
        return;
    layout = actions->getModel().getLayoutState();
    layout->addListenerAndNotify (this);
}

// Field byGenre with forwards false gives "Genre (DESC)"; an unknown field leaves only the
// direction.
juce::String PackOrderChoice::textFor (int sortField, bool forwards)
{
    juce::String result;
    switch (sortField)
    {
        case byName:
            result = "Name ";
            break;
        case byGenre:
            result = "Genre ";
            break;
        case byLabel:
            result = "Label ";
            break;
        default:
            break;
    }
    return result + (forwards ? "(ASC)" : "(DESC)");
}

int PackOrderChoice::textWidth() const
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// The layout also reports changes that do not concern sorting, and an unchanged text ends those
// early. The extra 20 pixels hold the 6 before the text, a gap of 4 and the arrow zone of 10: a
// text 50 wide makes the control 70 wide, with the chevron at 60.
void PackOrderChoice::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto newText = textFor (layout->packSortField.get(), layout->packSortForwards.get());
    if (newText == text)
        return;
    text = newText;
    setSize (textWidth() + 20, 10);
    repaint();
}

void PackOrderChoice::mouseMove (const juce::MouseEvent& e)
{
    overArrow = e.x > getWidth() - arrowZone;
    if (overArrow)
        showHelp ("Sort Property", "Click to choose sort property.");
    else
        showHelp ("Pack Sort Order", "Click to change sort order.");
    repaint();
}

void PackOrderChoice::mouseExit (const juce::MouseEvent&)
{
    overArrow = false;
    clearHelp();
    repaint();
}

void PackOrderChoice::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || layout == nullptr)
        return;

    // Tests the position again, so the click does not rely on an earlier mouseMove().
    if (e.x > getWidth() - arrowZone)
    {
        const auto field = layout->packSortField.get();
        juce::PopupMenu menu;
        menu.addItem (nameItemId, "Name", true, field == byName);
        menu.addItem (labelItemId, "Label", true, field == byLabel);
        menu.addItem (genreItemId, "Genre", true, field == byGenre);
        // The popup blocks until it closes, and the control may be deleted meanwhile; no member
        // may be touched before this check.
        const juce::Component::SafePointer<PackOrderChoice> self (this);
        const auto chosen = showMenu (menu);
        if (self == nullptr)
            return;
        if (chosen == nameItemId)
            layout->setPackSortField (byName);
        else if (chosen == labelItemId)
            layout->setPackSortField (byLabel);
        else if (chosen == genreItemId)
            layout->setPackSortField (byGenre);
        else
            return;
    }
    else
    {
        layout->togglePackSortDirection();
    }
    // Reached after a flip or a chosen item, even the one already ticked; a dismissed menu returns
    // earlier.
    if (onChange != nullptr)
        onChange();
}

void PackOrderChoice::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (grey));
    g.setFont (font);
    g.drawText (text, 6, 0, 100, 10, juce::Justification::centredLeft, true);
    // In the arrow zone, the control's last ten pixels: drawn straight after
    // the text (which starts 6 in) it would touch the closing bracket.
    VexaLookAndFeel::drawDropdownChevron (g, overArrow, (float) (textWidth() + 20 - arrowZone), 3.0f, 6.0f, 5.0f, true,
                                          juce::Colour (grey), juce::Colours::white);
}

} // namespace vexa
