/*
 * Turns the library's sources into a column of rows, and grows or shrinks itself to the rows'
 * total height so that the viewport can scroll it. The work centres on rebuildRows(), which either
 * makes new rows or restacks the present ones, and returns the height that resized() then applies.
 * The rows share one inclusion object, made in init() before the first of them. They also share
 * one info overlay, which hangs in the floating layer while open and gives up that layer's click
 * handler when closed.
 */
#include "ui/sidepanel/LocationsListContainer.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/LibraryTreeState.h"
#include "state/VexaModel.h"
#include "ui/kit/FloatingWindowOverlay.h"
#include "ui/kit/Palette.h"

#include <algorithm>
#include <unordered_map>

namespace vexa
{

LocationsListContainer::LocationsListContainer (juce::Viewport& viewportToUse)
    : viewport (viewportToUse)
{
}

LocationsListContainer::~LocationsListContainer()
{
    // The rows go with the list: their icons need no colours back.
    removeInfoFromLayer();
    // Rows keep a raw pointer to the inclusion object, so they must be gone before it is.
    rows.clear();
}

void LocationsListContainer::init()
{
    // Must come before rebuildRows(), which hands this pointer to each row it creates.
    if (actions != nullptr)
        inclusion = std::make_unique<LibraryInclusion> (*actions->getModel().getLocationFilterState());
    setActionsAndInit (infoOverlay, actions);
    rebuildRows (false);
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

// Sorts a local copy, so the register's own order stays as it is. A sort field other than name or
// order keeps the register's order.
std::vector<LibraryState::SourcePtr> LocationsListContainer::sortedListedSources (const LibraryState& library,
                                                                                  int sortField, bool forwards)
{
    // One sort for the whole list: asking the register index by index sorts
    // it once per row.
    auto sources = library.getSources();
    if (sortField == FileSource::SortByName)
    {
        // Lower-cased names are made once per source here, not again at each comparison.
        std::vector<std::pair<juce::String, LibraryState::SourcePtr>> keyed;
        keyed.reserve (sources.size());
        for (auto& s : sources)
            keyed.emplace_back (s->getName().toLowerCase(), s);
        std::stable_sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b)
                          { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            sources[i] = keyed[i].second;
    }
    else if (sortField == FileSource::SortByOrder)
    {
        std::stable_sort (sources.begin(), sources.end(),
                          [] (const auto& a, const auto& b)
                          { return a->getOrder() < b->getOrder(); });
    }
    // Reversing after a stable sort also flips ties: equal keys that stood as A, B come out as B,
    // A.
    if (! forwards)
        std::reverse (sources.begin(), sources.end());
    sources.erase (std::remove_if (sources.begin(), sources.end(), [] (const auto& s)
                                   { return ! isListed (*s); }),
                   sources.end());
    return sources;
}

// Returns the height the rows need but leaves the list's own size alone; resized() applies it.
int LocationsListContainer::rebuildRows (bool force)
{
    int listed = 0;
    for (const auto& s : libraryState->getSources())
        listed += isListed (*s) ? 1 : 0;

    int y = 0;
    // Only the counts are compared, so a new sort order over the same sources needs force.
    if (listed != (int) rows.size() || force)
    {
        for (auto& row : rows)
            removeChildComponent (row.get());
        rows.clear();
        if (actions == nullptr)
            return 0;

        auto* layout = actions->getModel().getLayoutState();
        auto* tree = actions->getModel().getLibraryTreeState();

        // The root folders' nodes by id, found in one pass over the tree.
        std::unordered_map<int, juce::ValueTree> roots;
        for (const auto& node : tree->getState())
            roots.emplace ((int) node.getProperty (FolderState::Ids::folderId), node);
        // Falls back to asking the tree when no top-level node carries the source's root folder
        // id.
        const auto rootFolderOf = [&] (const LibraryState::SourcePtr& s)
        {
            const auto found = roots.find (s->getRootFolderId());
            return found != roots.end() ? FolderState (tree, found->second, tree->getUndoManager())
                                        : tree->getFolderForSource (s);
        };

        for (const auto& s : sortedListedSources (*libraryState, (int) layout->librarySortField.get(),
                                                  layout->librarySortForwards.get()))
        {
            auto row = std::make_unique<LocationItemView> (s, actions, rootFolderOf (s), inclusion.get());
            addAndMakeVisible (*row);
            row->setBounds (0, y, row->getWidth(), row->getHeight());
            y += row->getHeight();
            rows.push_back (std::move (row));
        }
        return y;
    }

    // Same rows, perhaps with new heights: heights of 30, 90 and 30 give tops at 0, 30 and 120,
    // and 150 is returned.
    for (auto& row : rows)
    {
        row->setTopLeftPosition (0, y);
        y += row->getHeight();
    }
    return y;
}

// A differing size makes setBounds() call this method again; the second pass finds the size
// already right and stops there.
void LocationsListContainer::resized()
{
    const auto height = rebuildRows (false);
    const auto width = getParentComponent() != nullptr ? getParentComponent()->getWidth() : getWidth();
    if (getWidth() != width || getHeight() != height)
        setBounds (getX(), getY(), width, height);
    // Setting the position to itself makes the viewport clamp it again, which matters when the
    // list has become shorter than the scrolled offset.
    viewport.setViewPosition (viewport.getViewPosition());
}

void LocationsListContainer::resetInfoIcons()
{
    for (auto& row : rows)
    {
        // Out of the blue first, then the status colours.
        row->setInfoColours (juce::Colours::white, juce::Colour (Palette::hover));
        row->updateFromSource();
    }
}

// The y is measured in the list's own coordinates. Without a floating layer the overlay is only
// hidden.
void LocationsListContainer::showInfo (const std::shared_ptr<FileSource>& source, int y)
{
    resetInfoIcons();
    infoOverlay.setSource (source);

    auto* layer = actions != nullptr ? actions->getFloatingWindowOverlay() : nullptr;
    if (layer == nullptr)
    {
        infoOverlay.setVisible (false);
        return;
    }
    // With the list's origin at (6, 100) in the layer and y = 60, the overlay lands at (27, 160).
    const auto topLeft = layer->getLocalPoint (this, juce::Point<int>());
    layer->addAndMakeVisible (infoOverlay);
    infoOverlay.setBounds (topLeft.x + 21, topLeft.y + y, 238, 100);

    const juce::Component::SafePointer<LocationsListContainer> safe (this);
    layer->setOnClick ([safe] (const juce::MouseEvent&)
                       {
                           if (safe != nullptr)
                               safe->closeInfo(); });
}

void LocationsListContainer::closeInfo()
{
    removeInfoFromLayer();
    resetInfoIcons();
}

// Finds the layer through the overlay's parent, so a call while the overlay is not hanging in a
// layer does nothing and leaves the layer's click handler alone.
void LocationsListContainer::removeInfoFromLayer()
{
    if (auto* layer = dynamic_cast<FloatingWindowOverlay*> (infoOverlay.getParentComponent()))
    {
        layer->removeChildComponent (&infoOverlay);
        layer->clearOnClick();
    }
}

} // namespace vexa
