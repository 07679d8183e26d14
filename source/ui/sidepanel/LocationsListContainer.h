#pragma once

#include "state/LibraryState.h"
#include "ui/kit/ActionComponent.h"
#include "ui/sidepanel/InfoOverlay.h"
#include "ui/sidepanel/LibraryInclusion.h"
#include "ui/sidepanel/LocationItemView.h"

#include <memory>
#include <vector>

namespace vexa
{

// The rows of the libraries page, one per listed source in the layout's sort
// order, shown in the page's viewport, and the status overlay they share.
// Rows are replaced only when the number of listed sources or the sort order
// changes; otherwise they follow their own sources. Message thread.
class LocationsListContainer : public ActionComponent
{
public:
    explicit LocationsListContainer (juce::Viewport& viewport);
    ~LocationsListContainer() override;

    void init() override;
    int rebuildRows (bool force);
    void resized() override;

    void showInfo (const std::shared_ptr<FileSource>& source, int y);
    void closeInfo();
    void resetInfoIcons();

    // A source the page lists: every one but a store pack with nothing of it downloaded.
    static bool isListed (const FileSource& source) { return source.isSearchable(); }
    // The listed sources in the order the layout asks for.
    static std::vector<LibraryState::SourcePtr> sortedListedSources (const LibraryState& library, int sortField,
                                                                     bool forwards);

    const std::vector<std::unique_ptr<LocationItemView>>& getRows() const noexcept { return rows; }
    InfoOverlay& getInfoOverlay() noexcept { return infoOverlay; }

private:
    void removeInfoFromLayer();

    juce::SharedResourcePointer<LibraryState> libraryState;
    // Shared by the rows, so it goes after them.
    std::unique_ptr<LibraryInclusion> inclusion;
    std::vector<std::unique_ptr<LocationItemView>> rows;
    juce::Viewport& viewport;
    InfoOverlay infoOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LocationsListContainer)
};

} // namespace vexa
