/*
 * Draws one header column per call: a background while pressed, then the sort arrow if the column
 * is sorted, then the name in the space that is left. The arrow takes its strip from the text area
 * first, so the name cannot run under it. libraryHasSources chooses between the special sort
 * colours and the header's plain text colour.
 */
#include "ui/browser/LibraryTableHeaderLookAndFeel.h"

#include "ui/browser/LibraryTableModel.h"

namespace vexa
{

void LibraryTableHeaderLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                           const juce::String& columnName, int columnId, int width,
                                                           int height, bool isMouseOver, bool isMouseDown,
                                                           int columnFlags)
{
    if (columnId == LibraryTableModel::multiSelectColumn)
        return;
    if (isMouseDown)
        g.fillAll (header.findColour (juce::TableHeaderComponent::backgroundColourId));

    const auto headerText = header.findColour (juce::TableHeaderComponent::textColourId);
    juce::Rectangle<int> area (4, 0, juce::jmax (0, width - 8), height);
    juce::Colour text = isMouseOver ? juce::Colour (overColour) : headerText;

    const bool sorted = (columnFlags & (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0;
    if (sorted)
    {
        // In a header 24 high the arrow takes 12 pixels from the right, and the 2 pixel margin
        // leaves a strip 8 wide. A narrow column gives what it has, which may be nothing.
        const auto strip = area.removeFromRight (juce::jmin (area.getWidth(), height / 2)).reduced (2).toFloat();
        juce::Path arrow;
        // y grows downwards, so forwards points down and backwards points up.
        if ((columnFlags & juce::TableHeaderComponent::sortedForwards) != 0)
            arrow.addTriangle (0.0f, 0.0f, 0.5f, 0.8f, 1.0f, 0.0f);
        else
            arrow.addTriangle (0.0f, 0.0f, 0.5f, -0.8f, 1.0f, 0.0f);
        g.setColour (libraryHasSources ? juce::Colour (arrowColour) : headerText);
        // An empty strip offers no size to scale the arrow to.
        if (! strip.isEmpty())
            g.fillPath (arrow, arrow.getTransformToScaleToFit (strip, true));
        // Replaces the hover colour: a sorted column looks the same with the mouse over it.
        text = libraryHasSources ? juce::Colour (sortedColour) : headerText;
    }

    g.setColour (text);
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    const auto justification = (columnFlags & LibraryTableModel::optionalColumnFlag) != 0 ? juce::Justification::centred
                                                                                          : juce::Justification::centredLeft;
    g.drawFittedText (columnName, area, justification, 1);
}

} // namespace vexa
