/*
 * Shows the selected sample's snap setting as text beside a chevron and lets a click change it.
 * Nothing is cached: paint and the menu both read the setting through getSetting, and a choice
 * goes to the sample edit actions before the repaint reads it back.
 */
#include "ui/sampleview/GridChooser.h"

#include "controller/AppActions.h"
#include "controller/Menus.h"
#include "controller/SampleEditActions.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    const juce::Rectangle<int> labelArea { 0, 0, 40, 15 };
    const juce::Rectangle<float> chevronArea { 42.0f, 4.0f, 10.0f, 5.0f };
    constexpr float labelPointHeight = 12.0f;
} // namespace

GridChooser::GridChooser()
{
    setName ("GridChooser");
    // PopupMenu::show is not const, so it runs on a copy. The call blocks until the menu closes.
    showMenu = [] (const juce::PopupMenu& menu)
    { return juce::PopupMenu (menu).show(); };
}

juce::String GridChooser::labelFor (int snapSetting)
{
    static const char* const labels[] = { "Off", "Zero", "1/1", "1/2", "1/4", "1/8", "1/16", "1/1T", "1/2T",
                                          "1/4T", "1/8T", "1/16T", "1/1D", "1/2D", "1/4D", "1/8D", "1/16D" };
    // The setting is the index into the table: 0 gives "Off", 4 gives "1/4" and 9 gives "1/4T".
    if (snapSetting < 0 || snapSetting >= (int) std::size (labels))
        return {};
    return labels[snapSetting];
}

int GridChooser::getSetting() const
{
    // Without actions or a selected sample the setting falls back to 0, which paints as "Off".
    if (actions == nullptr)
        return 0;
    const auto* selected = actions->getModel().getSelectedSampleState();
    return selected != nullptr ? (int) selected->snapSetting.get() : 0;
}

void GridChooser::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (textColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, labelPointHeight));
    g.drawText (labelFor (getSetting()), labelArea, juce::Justification::topLeft, true);
    VexaLookAndFeel::drawDropdownChevron (g, isMouseOver (true), chevronArea.getX(), chevronArea.getY(), chevronArea.getWidth(),
                                          chevronArea.getHeight(), true, juce::Colour (chevronColour),
                                          juce::Colour (chevronOverColour));
}

void GridChooser::mouseUp (const juce::MouseEvent&)
{
    if (actions == nullptr)
        return;
    // The open menu runs its own message loop, in which this component can be deleted. The safe
    // pointer is then null, and no member may be touched after the call.
    juce::Component::SafePointer<GridChooser> self (this);
    const auto chosen = showMenu (Menus::createSnapMenu (getSetting()));
    if (self == nullptr)
        return;
    actions->getSampleEdits().setSnapSetting (chosen);
    repaint();
}

void GridChooser::mouseEnter (const juce::MouseEvent&)
{
    showHelp (TRANS ("Snap Selection"), TRANS ("Snap sample start and end flags to zero crossings or a specified note division. "
                                               "Specified values set ruler display."));
}

void GridChooser::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

} // namespace vexa
