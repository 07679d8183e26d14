/*
 * Shows a sample's tags in a list box that reads its rows straight from the tags vector, so
 * setSampleTags replaces the vector and then tells the list to refresh. A click looks the row up
 * in the same vector and passes its tag to onRemoveTag. Layout holds the component at its set
 * width and shows at most 13 rows, and it records in listCapped whether the highlight painted for
 * a row needs rounded ends.
 */
#include "ui/kit/RemoveTagSelector.h"

#include "controller/AppActions.h"
#include "controller/SearchActions.h"
#include "state/TagsModel.h"
#include "ui/kit/Palette.h"

namespace vexa
{

RemoveTagSelector::RemoveTagSelector()
{
    addAndMakeVisible (backdrop);
    addAndMakeVisible (list);
    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setMouseMoveSelectsRows (true);
    setTooltip (TRANS ("Associate a new tag with this sample"));
}

RemoveTagSelector::~RemoveTagSelector()
{
    // tags is destroyed before list, so the list must let go of this model while the rows still
    // exist.
    list.setModel (nullptr);
}

void RemoveTagSelector::setSampleTags (const std::vector<TagNode::Ptr>& sampleTags)
{
    tags = sampleTags;
    // The null check keeps a lone null entry from matching a failed lookup of the Untagged tag.
    if (tags.size() == 1 && tags.front() != nullptr && tags.front() == tagsModel->getTagById (TagNode::untaggedId))
        tags.clear();
    list.updateContent();
}

int RemoveTagSelector::getIdealHeight() const
{
    // Three tags give 66 pixels, twenty give 13 * 22 = 286, and none give 0.
    return juce::jmin (static_cast<int> (tags.size()), maxVisibleRows) * rowHeight;
}

void RemoveTagSelector::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
{
    const auto last = getNumRows() - 1;
    if (selected)
    {
        g.setColour (juce::Colour (Palette::dark));
        if (! listCapped && row == 0)
        {
            g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h), 2.0f);
            // Squares the lower corners so the highlight meets the row below; a lone row keeps all
            // four corners round.
            if (last != 0)
                g.fillRect (0, h - 5, w, 5);
        }
        else if (! listCapped && row == last)
        {
            g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h), 2.0f);
            g.fillRect (0, 0, w, 5);
        }
        else
        {
            g.fillRect (0, 0, w, h);
        }
    }
    // A row past the end or holding null gets at most the highlight.
    if (! juce::isPositiveAndBelow (row, getNumRows()) || tags[static_cast<size_t> (row)] == nullptr)
        return;
    g.setColour (juce::Colours::white);
    g.drawLine (7.0f, 7.0f, 13.0f, 13.0f, 1.0f);
    g.drawLine (13.0f, 7.0f, 7.0f, 13.0f, 1.0f);
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 16.0f));
    g.drawFittedText (tags[static_cast<size_t> (row)]->getName(), 18, 2, w - 12, h - 4,
                      juce::Justification::centredLeft, 1);
}

void RemoveTagSelector::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;
    // A copy of the pointer, since the callback may replace tags through setSampleTags.
    const auto tag = tags[static_cast<size_t> (row)];
    if (tag != nullptr && onRemoveTag != nullptr)
        onRemoveTag (tag);
    tags.clear();
}

void RemoveTagSelector::mouseEnter (const juce::MouseEvent&)
{
    if (actions != nullptr)
        actions->getSearchActions().setQuickHelp ("Add Tag", "Adds a tag to be associated with this sample.");
}

void RemoveTagSelector::mouseExit (const juce::MouseEvent&)
{
    // The help stays while the left button is held, as when a press is dragged out.
    if (actions != nullptr && ! juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        actions->getSearchActions().setQuickHelp ({}, {});
}

void RemoveTagSelector::resized()
{
    if (getWidth() != width)
    {
        // The size change calls resized again, and that inner call does the layout.
        setSize (width, getHeight());
        return;
    }
    const auto most = maxVisibleRows * rowHeight;
    // A height of 320 is capped: the list takes the lowest 286 pixels, from y = 34. At 200 it
    // starts at 0 and fills the height.
    listCapped = getHeight() > most;
    const juce::Rectangle<int> area (0, listCapped ? getHeight() - most : 0, width, juce::jmin (getHeight(), most));
    list.setBounds (area);
    backdrop.setBounds (area);
}

} // namespace vexa
