#pragma once

#include "ui/browser/RowCountRepaintGate.h"
#include "ui/browser/ShownRows.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace vexa
{

class AppActions;
class AudioLibraryItem;
class LayoutState;
class LibraryState;
class LibraryTableView;
class MainLog;
class MultipleSelectionModel;
class SampleListModel;
class SearchFilterState;
class TagButtonCollection;
class TagNode;

// The model behind the sample table: maps rows to the paged search result,
// paints the text cells, makes and refreshes the cell components, turns
// clicks into selections and multi-selections, sorts (refused on some
// columns while libraries are analysed), describes drags and asks for a new
// window of rows as the view nears the loaded one's edge. One per open
// table; message thread.
class LibraryTableModel : public juce::TableListBoxModel,
                          public juce::ChangeListener
{
public:
    using ItemPtr = std::shared_ptr<AudioLibraryItem>;

    enum Column
    {
        multiSelectColumn = 1,
        markerColumn = 2,
        favouriteColumn = 4,
        nameColumn = 8,
        typeColumn = 16,
        keyColumn = 32,
        bpmColumn = 64,
        tagsColumn = 128,
        lengthColumn = 256,
        fileSizeColumn = 512,
        dateAddedColumn = 1024,
        statusColumn = 2048
    };

    // Marks an optional column whose header text is centred.
    static constexpr int optionalColumnFlag = 0x4000;

    struct ColumnDefinition
    {
        int id;
        const char* header;
        int width, minimum, maximum;
        int flags;
    };
    // In the order the header shows them.
    static const std::array<ColumnDefinition, 12>& columns();
    // The columns whose visibility follows a bit of `visibleColumns`.
    static bool isOptionalColumn (int columnId);

    LibraryTableModel (juce::TableListBox& listBox, AppActions& actions, LibraryTableView& view);
    ~LibraryTableModel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void returnKeyPressed (int) override {}
    void sortOrderChanged (int columnId, bool forwards) override;
    int getColumnAutoSizeWidth (int columnId) override;
    juce::String getCellTooltip (int row, int columnId) override;
    void selectedRowsChanged (int lastRow) override;
    void listWasScrolled() override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // While set, the list refreshes its rows only because a column moved or
    // resized: a cell that already shows its row's sample keeps what it shows.
    void setRefreshingColumnsOnly (bool columnsOnly) noexcept { refreshingColumnsOnly = columnsOnly; }
    bool setHoveredRow (int row);
    int getHoveredRow() const noexcept { return hoveredRow; }
    void showRow (int row, bool select);
    void requestVisibleWindow();
    void tagChipClicked (const std::shared_ptr<TagNode>& tag, bool leftButton);
    static void setRowMoreOptionsVisible (juce::Component* rowComponent, bool visible);

    int getAnchorRow() const noexcept { return anchorRow; }
    bool isRestoreScrollPending() const noexcept { return restoreScrollPending; }
    int getTagsColumnWidth() const noexcept { return tagsColumnWidth; }
    // The window the view's position asks for (its start), or -1 for none.
    static int windowToRequest (int resultCount, int windowStart, int windowCount, int first, int last);
    // Whether an item of this download status may be dragged out.
    static bool isDraggable (int downloadStatus);
    // Whether sorting by the column must wait for the libraries' analysis.
    static bool needsAnalysisToSort (int columnId);
    static juce::String refusedSortText (int columnId);

    static juce::String formatLengthShort (double milliseconds);
    static juce::String formatLengthClock (double milliseconds);
    static juce::String formatFileSize (double bytes);
    static juce::String formatDateAdded (juce::int64 millisecondsSince1970);

    // The sample menus; tests replace them. Each returns the chosen id, 0 for none.
    std::function<int (juce::PopupMenu&)> showMenu;

    static constexpr int windowSize = 1000;
    static constexpr int defaultTagsWidth = 150;
    static constexpr int keyMenuBaseId = 1000;
    static constexpr int addTagId = 1027;
    static constexpr int filterByTagId = 1028;
    static constexpr juce::uint32 selectedTextColour = Palette::accent;
    static constexpr juce::uint32 textColour = Palette::grey99;
    static constexpr juce::uint32 missingColour = Palette::error;
    static constexpr juce::uint32 multiSelectColour = Palette::magenta;
    static constexpr int refusedSortFlags = 0x11;
    static constexpr int refusedSortWidth = 540;
    static constexpr int refusedSortMinHeight = 195;
    static constexpr const char* refusedSortTitle = "Unsupported operation";

private:
    ItemPtr itemForRow (int row) const;
    juce::Colour textColourFor (const AudioLibraryItem& item, bool selected) const;
    int visibleSpan() const;
    void selectInListBox (int row, bool scroll);
    void restoreHeaderSort();
    TagButtonCollection* createTagsCell();
    void widenTagsColumnFor (const TagButtonCollection& cell);
    juce::String lookOfRow (int row) const;

    juce::TableListBox* listBox;
    int hoveredRow = -1;
    int tagsColumnWidth = defaultTagsWidth;
    // The result's rows are being refreshed: the columns follow them once, after.
    bool refreshingRows = false;
    bool refreshingColumnsOnly = false;
    AppActions* actions;
    SampleListModel* sampleList;
    MultipleSelectionModel* multiSelection;
    LayoutState* layout;
    SearchFilterState* searchFilter;
    juce::SharedResourcePointer<LibraryState> library;
    LibraryTableView* view;
    juce::SharedResourcePointer<MainLog> log;
    int rowJustSelected = -1;
    int anchorRow = -1;
    bool selectingProgrammatically = false;
    bool restoreScrollPending = true;
    // What the rows showed after the last result arrived.
    ShownRows lastShown;
    RowCountRepaintGate* rowCountGate = nullptr;

    JUCE_DECLARE_NON_COPYABLE (LibraryTableModel)
};

} // namespace vexa
