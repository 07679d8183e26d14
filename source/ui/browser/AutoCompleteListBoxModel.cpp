/*
 * Flattens the field's suggestion vectors into one list of rows, which painting, heading
 * components and clicks then address by row number. Rows for tags keep a pointer to their group's
 * vector and an index, and library rows keep an index, so rebuild() has to run after those vectors
 * change and before a row is used again. It also compares the new rows with the last ones,
 * including the scrolls flag, so that flag must be set beforehand. Entries are painted here, while
 * headings are components that cover their rows.
 */
#include "ui/browser/AutoCompleteListBoxModel.h"

#include "state/TagKeywords.h"
#include "ui/kit/LibrariesHeading.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TagsHeading.h"

namespace vexa
{

TypeAheadDropdown::AutoCompleteListBoxModel::AutoCompleteListBoxModel (TypeAheadDropdown& field)
    : owner (field)
{
}

bool TypeAheadDropdown::AutoCompleteListBoxModel::rebuild()
{
    rows.clear();
    // -1 marks a group that has no heading because it is empty.
    headingRows = { -1, -1, -1 };
    if (! owner.libraries.empty())
    {
        rows.push_back ({ Kind::libraryHeading });
        for (int i = 0; i < (int) owner.libraries.size(); ++i)
            rows.push_back ({ Kind::library, i });
    }
    // The array's order is the order on screen, while slot is the fixed place in headingRows. With
    // no libraries, two tags, no labels and one genre, the headings fall on rows 0 and 3, and
    // headingRows becomes { 0, 3, -1 }.
    const struct
    {
        const std::vector<TagSuggestion>* group;
        int type, slot;
    } groups[] = { { &owner.tags, TagNode::standardTag, 0 },
                   { &owner.labels, TagNode::labelTag, 2 },
                   { &owner.genres, TagNode::genreTag, 1 } };
    for (const auto& g : groups)
    {
        if (g.group->empty())
            continue;
        headingRows[(size_t) g.slot] = (int) rows.size();
        rows.push_back ({ Kind::tagHeading, 0, g.group, g.type });
        for (int i = 0; i < (int) g.group->size(); ++i)
            rows.push_back ({ Kind::tag, i, g.group, g.type });
    }

    std::vector<juce::String> looks;
    looks.reserve (rows.size());
    for (const auto& r : rows)
        looks.push_back (juce::String ((int) r.kind) + ":" + juce::String (r.type) + ":"
                         + (r.kind == Kind::tag || r.kind == Kind::library ? textFor (r) : juce::String()));
    // Compared before the old values are overwritten below. The scroll state counts too, because
    // the last row's highlight depends on it.
    const auto changed = looks != shownLooks || scrolls != shownScrolls;
    shownLooks = std::move (looks);
    shownScrolls = scrolls;
    return changed;
}

bool TypeAheadDropdown::AutoCompleteListBoxModel::isHeading (int row) const
{
    const auto* r = rowAt (row);
    return r != nullptr && (r->kind == Kind::libraryHeading || r->kind == Kind::tagHeading);
}

// For entry rows only: a library heading has no group to read from.
juce::String TypeAheadDropdown::AutoCompleteListBoxModel::textFor (const Row& r) const
{
    if (r.kind == Kind::library)
        return owner.libraries[(size_t) r.index].name;
    const auto& s = (*r.group)[(size_t) r.index];
    auto text = s.tag->isKeyTag() ? TagKeywords::getKeyName (s.tag->getKey()) : s.tag->getName();
    if (s.matchedName.isNotEmpty())
        text << " (" << s.matchedName << ")";
    return text;
}

void TypeAheadDropdown::AutoCompleteListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto* r = rowAt (row);
    // Row 0 is a heading whenever there are rows, as each group starts with one.
    if (r == nullptr || row == 0 || isHeading (row))
        return;
    if (selected)
    {
        g.setColour (juce::Colour (Palette::mid));
        if (row == (int) rows.size() - 1)
        {
            // The last row has rounded bottom corners, and the second fill squares the top ones.
            // When the list scrolls, 5 extra pixels push the right-hand rounding past the row's
            // edge, so that side stays square.
            const auto w = (float) width + (scrolls ? 5.0f : 0.0f);
            g.fillRoundedRectangle (0.0f, 0.0f, w, (float) height, 2.0f);
            g.fillRect (0.0f, 0.0f, w, 5.0f);
        }
        else
            g.fillRect (0, 0, width, height);
    }
    g.setColour (juce::Colours::white);
    g.setFont ((*fonts)[EmbeddedFonts::signikaRegular].withHeight (16.0f));
    g.drawText (textFor (*r), 24, 2, width - 40, height - 4, juce::Justification::centredLeft, true);
    if (selected)
    {
        g.setColour (juce::Colour (Palette::mid));
        g.fillEllipse ((float) (width - height + 6), 5.0f, (float) (height - 10), (float) (height - 10));
        g.setColour (juce::Colour (Palette::accent));
        g.fillEllipse ((float) (width - height + 8), 7.0f, (float) (height - 14), (float) (height - 14));
    }
}

// The list hands over ownership of the existing component: it is either returned for reuse or
// deleted here.
juce::Component* TypeAheadDropdown::AutoCompleteListBoxModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    const auto* r = rowAt (row);
    if (r != nullptr && r->kind == Kind::libraryHeading)
    {
        if (dynamic_cast<LibrariesHeading*> (existing) != nullptr)
            return existing;
        delete existing;
        return new LibrariesHeading();
    }
    if (r != nullptr && r->kind == Kind::tagHeading)
    {
        const auto first = row == 0;
        if (auto* heading = dynamic_cast<TagsHeading*> (existing);
            heading != nullptr && heading->getType() == r->type && heading->isFirst() == first)
            return existing;
        delete existing;
        return new TagsHeading (r->type, first);
    }
    delete existing;
    return nullptr;
}

} // namespace vexa
