/*
 * Draws the select-all box from the selection model and turns a left click into a request to the
 * search actions. It holds no selection itself, so each paint works out afresh whether the box is
 * filled.
 */
#include "ui/browser/SelectAllButton.h"

#include "controller/AppActions.h"
#include "controller/SearchActions.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

SelectAllButton::SelectAllButton (MultipleSelectionModel& selection)
    : multiSelection (selection)
{
}

bool SelectAllButton::isAllSelected() const
{
    const auto rows = actions != nullptr ? actions->getSampleList().getTotalSize() : multiSelection.getResultSize();
    // Without the check for rows, an empty list would count as fully selected, since 0 equals 0.
    return rows > 0 && multiSelection.getNumSelected() == rows;
}

void SelectAllButton::paint (juce::Graphics& g)
{
    // The colour answers to any selection, the fill only to a complete one: 3 of 10 rows give an
    // outline in the selection colour.
    if (! multiSelection.isEmpty())
        g.setColour (juce::Colour (selectionColour));
    else if (libraryHasSources)
        g.setColour (juce::Colour (idleColour));
    else
        g.setColour (findColour (VexaLookAndFeel::listBackgroundColourId));

    if (isAllSelected())
        g.fillRect (4.001f, 5.001f, 15.998f, 15.998f);
    else
        g.drawRect (5.0f, 6.0f, 14.0f, 14.0f, 3.0f);
}

void SelectAllButton::mouseUp (const juce::MouseEvent& e)
{
    if (actions == nullptr || ! e.mods.isLeftButtonDown())
        return;
    auto& search = actions->getSearchActions();
    // A partial selection is cleared, not completed; selecting everything then takes a second
    // click.
    if (! multiSelection.isEmpty())
        search.clearMultiSelection();
    else
        search.selectAllResults();
    repaint();
}

void SelectAllButton::mouseEnter (const juce::MouseEvent&)
{
    showHelp ("Select All", "Selects or deselects all samples in your list for batch editing. Selecting larger numbers of "
                            "samples may slow down performance.");
}

} // namespace vexa
