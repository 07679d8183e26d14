/*
 * Draws a small dropdown naming the bottom panel currently shown and lets a left click pick
 * another from a menu. The current choice is read from the layout state at each paint, while a
 * pick goes out through the sampler actions. init must run first, since it fetches that state from
 * the actions.
 */
#include "ui/sampleview/ControlSelector.h"

#include "controller/AppActions.h"
#include "controller/SamplerActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

const juce::StringArray& ControlSelector::panelNames()
{
    // The order is a contract: an index here is cast to and from LayoutState::GlobalControl.
    static const juce::StringArray names { "Stretch", "Pitch", "Level" };
    return names;
}

void ControlSelector::init()
{
    setRepaintsOnMouseActivity (true);
    layout = actions->getModel().getLayoutState();
    setTooltip (TRANS ("Select global effect"));
}

void ControlSelector::paint (juce::Graphics& g)
{
    const auto over = isMouseOver (true);
    // -1 fails the range check below, so the name stays blank while there is no layout.
    const auto shown = layout != nullptr ? (int) layout->visibleBottomPanel.get() : -1;

    g.setFont (juce::Font());
    g.setColour (juce::Colour (Palette::accent));
    g.drawText (TRANS ("Global:"), 0, 0, 50, 30, juce::Justification::topLeft, true);

    g.setColour (juce::Colour (over ? Palette::hover : Palette::white));
    g.drawText (juce::isPositiveAndBelow (shown, panelNames().size()) ? TRANS (panelNames()[shown]) : juce::String(),
                46, 0, 50, 30, juce::Justification::topLeft, true);

    VexaLookAndFeel::drawDropdownChevron (g, over, 92.0f, 4.5f, 10.0f, 5.0f, true, juce::Colour (Palette::grey99),
                                          juce::Colour (Palette::white));
}

void ControlSelector::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    juce::PopupMenu menu;

    for (int i = 0; i < panelNames().size(); ++i)
        menu.addItem (firstPanelId + i, TRANS (panelNames()[i]), true, false);

    // The component may be deleted while the menu runs, so this pointer is checked before any
    // member is used again.
    const juce::Component::SafePointer<ControlSelector> self (this);
    // A result of 0, as JUCE menus give on dismissal, becomes -1000 and is refused below; 1001
    // becomes 1, "Pitch".
    const auto result = runMenu (menu, nullptr) - firstPanelId;
    if (self == nullptr)
        return;

    if (juce::isPositiveAndBelow (result, panelNames().size()) && actions != nullptr)
        actions->getSamplerActions().setVisibleBottomPanel ((LayoutState::GlobalControl) result);

    repaint();
}

void ControlSelector::mouseEnter (const juce::MouseEvent&)
{
    showHelp (TRANS ("Select Global Effect"),
              TRANS ("Selects which global effect is shown. Resize the UI to see all global effects at once."));
}

} // namespace vexa
