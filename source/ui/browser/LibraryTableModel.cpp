// Longer than most: the table's model answers every callback the framework's
// table asks of it (cells, clicks, sorting, drags, tooltips, the window of
// rows), and they all share its row state.

#include "ui/browser/LibraryTableModel.h"

#include "controller/AppActions.h"
#include "controller/LocationFilterActions.h"
#include "controller/Menus.h"
#include "controller/SampleEditActions.h"
#include "controller/SampleSelectionActions.h"
#include "controller/SearchActions.h"
#include "controller/TagActions.h"
#include "database/LocalSearchService.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "ui/kit/BpmCell.h"
#include "ui/browser/KeyCell.h"
#include "ui/browser/LibraryTableView.h"
#include "ui/browser/ListFavouriteButton.h"
#include "ui/browser/ListNameLabel.h"
#include "ui/browser/LoopIndicator.h"
#include "ui/browser/StatusCell.h"
#include "ui/kit/TagButtonCollection.h"
#include "ui/kit/UncachedText.h"
#include "ui/kit/VexaLookAndFeel.h"

#include <cmath>
#include <optional>

namespace vexa
{

namespace
{
    using Header = juce::TableHeaderComponent;
    // Shown from the start, and neither sortable nor resizable by the user.
    constexpr int fixed = Header::visible;
    // Header::visible is absent, so a column with these flags starts hidden. The optional flag
    // travels with the header's own flags, and the header's drawing tests it to centre the column
    // name.
    constexpr int sortableOptional = Header::sortable | LibraryTableModel::optionalColumnFlag;
    // JUCE reads a maximum column width of -1 as no limit.
    constexpr int noMaximum = -1;
} // namespace

const std::array<LibraryTableModel::ColumnDefinition, 12>& LibraryTableModel::columns()
{
    static const std::array<ColumnDefinition, 12> definitions { {
        { multiSelectColumn, "", 22, 22, 22, fixed },
        { markerColumn, "", 42, 42, 42, fixed },
        { statusColumn, "", 35, 35, 35, fixed },
        { favouriteColumn, "", 25, 25, 25, fixed },
        { nameColumn, "Name", 200, 150, noMaximum, Header::visible | Header::resizable | Header::sortable },
        { typeColumn, "Type", 60, 60, 60, optionalColumnFlag },
        { bpmColumn, "BPM", 50, 50, 50, sortableOptional },
        { keyColumn, "Key", 65, 65, 65, sortableOptional },
        { lengthColumn, "Length", 75, 75, 75, sortableOptional },
        { fileSizeColumn, "File Size", 75, 75, 75, sortableOptional },
        { dateAddedColumn, "Date Added", 170, 170, 170, sortableOptional },
        { tagsColumn, "Tags", 150, 150, noMaximum, Header::resizable },
    } };
    return definitions;
}

// Not the same test as optionalColumnFlag: the status and tags columns count as optional here but
// do not carry that flag in columns(). Do not swap one test for the other.
bool LibraryTableModel::isOptionalColumn (int id)
{
    return id == typeColumn || id == bpmColumn || id == keyColumn || id == tagsColumn || id == lengthColumn
           || id == fileSizeColumn || id == dateAddedColumn || id == statusColumn;
}

LibraryTableModel::LibraryTableModel (juce::TableListBox& box, AppActions& controller, LibraryTableView& owner)
    : listBox (&box),
      actions (&controller),
      sampleList (&controller.getSampleList()),
      multiSelection (controller.getModel().getMultipleSelectionModel()),
      layout (controller.getModel().getLayoutState()),
      searchFilter (controller.getModel().getSearchFilterState()),
      view (&owner)
{
    // The gate goes on the component that holds the list's content. rowCountGate may stay unset if
    // there is none, so its user checks for null.
    if (auto* content = box.getViewport()->getViewedComponent(); content != nullptr && content->getParentComponent() != nullptr)
        rowCountGate = &RowCountRepaintGate::attachTo (*content->getParentComponent());
    sampleList->addChangeListener (this);
    searchFilter->addChangeListener (this);
    // The callback captures this, which is why the destructor clears it.
    sampleList->setRowCallback ([this] (int row, bool select)
                                { showRow (row, select); });
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };
}

// The list and the filter outlive this model's registration with them, so both listeners and the
// row callback are taken back here. Otherwise the next change would call into a destroyed model.
LibraryTableModel::~LibraryTableModel()
{
    sampleList->removeChangeListener (this);
    searchFilter->removeChangeListener (this);
    sampleList->setRowCallback (nullptr);
}

//==============================================================================
juce::String LibraryTableModel::formatLengthShort (double ms)
{
    // Written as a negated comparison so that NaN gives a dash too, along with zero and negative
    // lengths.
    if (! (ms > 0.0))
        return "-";
    const auto s = ms / 1000.0;
    const auto m = (juce::int64) (s / 60.0);
    const auto r = (int) (s - (double) m * 60.0);
    juce::String text;
    if (m > 0)
        text << juce::String (m) << "m";
    // Whole seconds are cut, not rounded, and zero seconds are left out after minutes: 65000 ms
    // gives "1m05s", 120000 gives "2m" and 5300 gives "5s". Below one second a decimal is kept, so
    // 400 gives "0.4s".
    if (r > 0)
        text << (m > 0 && r < 10 ? "0" : "") << juce::String (r) << "s";
    else if (s < 1.0)
        text << juce::String (s, 1) << "s";
    return text;
}

juce::String LibraryTableModel::formatLengthClock (double ms)
{
    if (! (ms > 0.0))
        return "-";
    const auto s = ms / 1000.0;
    const auto m = (juce::int64) (s / 60.0);
    const auto r = (int) (s - (double) m * 60.0);
    // Seconds are padded to two digits, so 65400 ms gives "1:05". Under a second the milliseconds
    // are added from the decimal point on, so 400 gives "0:00.400".
    auto text = juce::String (m) + ":" + juce::String (r).paddedLeft ('0', 2);
    if (s < 1.0)
        text << juce::String (s, 3).fromFirstOccurrenceOf (".", true, false);
    return text;
}

juce::String LibraryTableModel::formatFileSize (double bytes)
{
    if (! (bytes > 0.0))
        return "-";
    static const char* const units[] = { "b", "kb", "mb", "gb" };
    // The power of 1024 picks the unit: for 1536 bytes the logarithms give about 1.06, so k is 1
    // and the text is "1.50kb".
    const auto k = (int) std::floor (std::log (bytes) / std::log (1024.0));
    // Keeps k inside the units table. Sizes from 1024 gb up, or a fraction of a byte, give a dash.
    if (k < 0 || k > 3)
        return "-";
    return juce::String (bytes / std::pow (1024.0, k), 2) + units[k];
}

juce::String LibraryTableModel::formatDateAdded (juce::int64 ms)
{
    if (ms <= 0)
        return "-";
    // Date and time with seconds, on a 12-hour clock.
    return juce::Time (ms).toString (true, true, true, false).trim();
}

//==============================================================================
LibraryTableModel::ItemPtr LibraryTableModel::itemForRow (int row) const
{
    // Row numbers outside the result, such as the -1 of an unset anchor, give an empty pointer.
    // Callers test for that before using the item.
    if (row < 0 || row >= sampleList->getTotalSize())
        return {};
    return sampleList->getItem (row);
}

int LibraryTableModel::getNumRows()
{
    return sampleList->getTotalSize();
}

void LibraryTableModel::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    const bool hovered = row == hoveredRow;
    // Selection and hover are independent, which gives four row colours.
    const int id = selected ? (hovered ? VexaLookAndFeel::rowSelectedOverColourId : VexaLookAndFeel::rowSelectedColourId)
                            : (hovered ? VexaLookAndFeel::rowOverColourId : VexaLookAndFeel::rowColourId);
    const auto colour = listBox->findColour (id);
    // A plain row shows the list's own background, already painted beneath it.
    if (colour.isOpaque() && colour == listBox->findColour (juce::ListBox::backgroundColourId))
        return;
    g.fillAll (colour);
}

juce::Colour LibraryTableModel::textColourFor (const AudioLibraryItem& item, bool selected) const
{
    // A missing file or source takes precedence over the selected colour. Placeholder rows are
    // left out of the test, because they stand for a sample that has not been loaded yet.
    if (item.getListId() != AudioLibraryItem::placeholderId
        && (item.isFileMissing() || library->isKeepMissing (item.getSourceId())))
        return juce::Colour (missingColour);
    return juce::Colour (selected ? selectedTextColour : textColour);
}

void LibraryTableModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    if (row >= sampleList->getTotalSize())
        return;
    // An exception is logged and leaves this cell unpainted, so it does not escape into the
    // framework's paint call.
    try
    {
        const auto item = itemForRow (row);
        if (item == nullptr)
            return;
        const auto colour = textColourFor (*item, selected);
        const juce::Rectangle<int> cell { 0, 0, width, height };
        switch (columnId)
        {
            case multiSelectColumn:
                // A filled box marks a sample in the multiple selection, an outline one that is
                // not. This is separate from the table's own selected row, which the marker column
                // shows.
                if (multiSelection->contains (item))
                {
                    g.setColour (juce::Colour (multiSelectColour));
                    g.fillRect (6, 8, 12, 12);
                }
                else
                {
                    g.setColour (juce::Colours::white);
                    g.drawRect (6, 8, 12, 12, 1);
                }
                break;
            case markerColumn:
                if (selected)
                {
                    g.setColour (colour);
                    g.fillRect (width / 2 - 4, 10, 8, 8);
                }
                break;
            case lengthColumn:
                g.setColour (colour);
                UncachedText::draw (g, formatLengthShort (item->getLength()), cell, juce::Justification::centred, true);
                break;
            case fileSizeColumn:
                g.setColour (colour);
                UncachedText::draw (g, formatFileSize ((double) item->getFileSize()), cell, juce::Justification::centred, true);
                break;
            case dateAddedColumn:
                g.setColour (colour);
                UncachedText::draw (g, formatDateAdded (item->getDateAdded()), cell, juce::Justification::centred, true);
                break;
            // The columns not handled here are drawn by the components that
            // refreshComponentForCell makes.
            default:
                break;
        }
    }
    catch (const std::exception& e)
    {
        log->log ("LibraryTableModel::Exception looking up library item " + juce::String (row) + " : "
                  + juce::String (sampleList->getTotalSize()) + " : " + e.what());
    }
}

// The table hands over ownership of the existing component, so each path returns it or deletes it.
// A cell may be reused for another row, which is why the item, the selected state and the click
// handlers are set again on a reused cell and not just on a new one.
juce::Component* LibraryTableModel::refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing)
{
    // This list has to agree with the switch below. A column missing here never gets its
    // component, even if it has a case there.
    const bool componentColumn = columnId == favouriteColumn || columnId == nameColumn || columnId == typeColumn
                                 || columnId == keyColumn || columnId == bpmColumn || columnId == tagsColumn
                                 || columnId == statusColumn;
    if (! componentColumn)
    {
        delete existing;
        return nullptr;
    }

    const auto item = itemForRow (row);
    if (item == nullptr)
    {
        delete existing;
        return nullptr;
    }

    // Holds the row number by value, so a reused cell must be given a fresh copy or its clicks
    // would select its former row. The arguments allow scrolling and deselect the other rows.
    const auto selectRow = [this, row] (const juce::MouseEvent&)
    { listBox->selectRow (row, false, true); };

    // Returns the old cell if it has the wanted type. Otherwise it deletes the cell and returns
    // null, after which existing must not be touched and the caller makes a new one.
    const auto reuse = [existing] (auto* typed)
    {
        if (typed == nullptr)
            delete existing;
        return typed;
    };

    switch (columnId)
    {
        case favouriteColumn:
        {
            auto* cell = reuse (dynamic_cast<ListFavouriteButton*> (existing));
            if (cell == nullptr)
                cell = new ListFavouriteButton (actions);
            cell->setItem (item);
            return cell;
        }
        case nameColumn:
        {
            auto* cell = reuse (dynamic_cast<ListNameLabel*> (existing));
            if (cell == nullptr)
            {
                cell = new ListNameLabel (actions);
                cell->onShowPackInfo = [this] (int sourceId)
                {
                    // The source is looked up at the moment of the click, and nothing opens if the
                    // library does not find it.
                    if (const auto source = library->getSource (sourceId))
                        actions->showProductInfo (source->getProductId());
                };
            }
            cell->setItem (item);
            cell->setSelected (selected);
            // setHoveredRow updates the cells that exist when the mouse moves. Cells made or
            // reused later pick up the hover state here.
            cell->setMoreOptionsVisible (row == hoveredRow);
            cell->onClick = selectRow;
            return cell;
        }
        case typeColumn:
        {
            auto* cell = reuse (dynamic_cast<LoopIndicator*> (existing));
            if (cell == nullptr)
                cell = new LoopIndicator (actions);
            cell->setItem (item);
            cell->setHighlighted (selected);
            cell->onRowClick = selectRow;
            return cell;
        }
        case keyColumn:
        {
            auto* cell = reuse (dynamic_cast<KeyCell*> (existing));
            if (cell == nullptr)
                cell = new KeyCell();
            cell->setItem (item);
            return cell;
        }
        case bpmColumn:
        {
            auto* cell = reuse (dynamic_cast<BpmCell*> (existing));
            if (cell == nullptr)
            {
                cell = new BpmCell();
                cell->attachToActions (actions);
            }
            cell->setItem (item);
            cell->updateTooltip();
            cell->setSelected (selected);
            cell->onClick = selectRow;
            return cell;
        }
        case tagsColumn:
        {
            auto* cell = reuse (dynamic_cast<TagButtonCollection*> (existing));
            if (cell == nullptr)
                cell = createTagsCell();
            // A cell follows its sample's changes itself; its chips are made
            // again only for another sample or a refreshed result (which may
            // have filled this row's pending item in place).
            if (! refreshingColumnsOnly || cell->getItem() != item)
                cell->setItem (item);
            widenTagsColumnFor (*cell);
            return cell;
        }
        case statusColumn:
        {
            auto* cell = reuse (dynamic_cast<StatusCell*> (existing));
            if (cell == nullptr)
            {
                cell = new StatusCell();
                cell->setActions (actions);
                cell->onDownload = view->onDownloadItem;
                cell->onCancelDownload = view->onCancelDownload;
            }
            cell->setItem (item);
            return cell;
        }
        default:
            break;
    }
    delete existing;
    return nullptr;
}

TagButtonCollection* LibraryTableModel::createTagsCell()
{
    auto* cell = new TagButtonCollection();
    cell->setActions (actions);
    cell->hideRemoveButtons();
    cell->setBorder ({ 2, 2, 2, 0 });
    cell->setHelpTexts ("This tag is associated with this sample", "This genre is associated with this sample",
                        "This label is associated with this sample");
    cell->onTagClicked = [this] (const TagNode::Ptr& tag, bool leftButton)
    { tagChipClicked (tag, leftButton); };
    return cell;
}

// The column grows to the widest chip row shown since the search changed; the
// view lays itself out after the list has finished refreshing its rows.
void LibraryTableModel::widenTagsColumnFor (const TagButtonCollection& cell)
{
    const auto needed = cell.getRequiredWidth();
    // The width only grows here: if one row needs 180 and the next 170, it stays at 180. A change
    // of the search filter sets it back to the default.
    if (needed <= tagsColumnWidth)
        return;

    tagsColumnWidth = needed;
    // During a refresh changeListenerCallback compares the widths once the rows are in and lays
    // the view out a single time.
    if (refreshingRows)
        return;
    // Posted, not called directly, because this runs while the table is refreshing its cells, and
    // a layout would change the table in the middle of that. The safe pointer covers a view that
    // is deleted before the message arrives.
    juce::MessageManager::callAsync ([safeView = juce::Component::SafePointer<LibraryTableView> (view)]
                                     {
        if (safeView != nullptr)
            safeView->resized(); });
}

//==============================================================================
void LibraryTableModel::cellClicked (int row, int columnId, const juce::MouseEvent& e)
{
    // Four outcomes follow: a right click opens a menu, another button or a row past the end just
    // moves the anchor, a modifier or the checkbox column changes the multiple selection, and a
    // plain click selects the sample. anchorRow remembers the row from which a later Shift or Ctrl
    // click extends.
    if (e.mods.isRightButtonDown())
    {
        const auto item = itemForRow (row);
        if (item == nullptr)
            return;
        // A menu's loop lets other messages in: the view, and this model
        // with it, may go meanwhile.
        const juce::Component::SafePointer<LibraryTableView> alive (view);
        if (columnId == keyColumn)
        {
            auto menu = Menus::createKeyMenu (item->getKey(), nullptr, keyMenuBaseId);
            const auto result = showMenu (menu);
            if (alive == nullptr)
                return;
            // The menu's ids encode the choice: the id just below the base asks for a new scan,
            // and base + n sets key n. Other results change nothing.
            if (result == keyMenuBaseId - 1)
                actions->getSampleEdits().rescanItemKey (item);
            else if (result >= keyMenuBaseId)
                actions->getSampleEdits().setItemKey (item, result - keyMenuBaseId);
        }
        else if (columnId == nameColumn)
        {
            actions->getLocationFilterActions().showSampleContextMenu (item);
        }
        // The sample menu may have outlived the view as well, so this is checked again before
        // members are written.
        if (alive == nullptr)
            return;
        rowJustSelected = -1;
        anchorRow = row;
        return;
    }

    if (! e.mods.isLeftButtonDown() || row >= sampleList->getTotalSize())
    {
        rowJustSelected = -1;
        anchorRow = row;
        return;
    }

    const auto item = itemForRow (row);
    if (item == nullptr)
        return;

    const bool shift = e.mods.isShiftDown();
    // This is Command on macOS and Ctrl elsewhere.
    const bool ctrl = e.mods.isCommandDown();
    if (columnId == multiSelectColumn || shift || ctrl)
    {
        bool removed = false;
        // Removal needs a plain click on the checkbox of a selected sample. With Shift or Ctrl
        // held, a click on a selected row keeps it and can still extend the selection.
        if (! multiSelection->contains (item) || shift || ctrl)
        {
            // A "Pending" row has no sample yet: its placeholder id never joins the selection.
            if (item->getListId() != AudioLibraryItem::placeholderId)
                multiSelection->addItem (item);
        }
        else
        {
            multiSelection->removeItem (item);
            removed = true;
            // When the table lists just the selected samples, the removed one no longer belongs in
            // it, so the search runs again from the top.
            if (searchFilter->onlyShowMultiselected.get())
            {
                sampleList->resetCursor();
                actions->getSearchService().getMatchingSamples (0, true, false);
            }
        }
        listBox->repaint();

        // The row clicked before joins too: a plain click on row 3 and then Ctrl on row 7 selects
        // both. Ctrl is tested before Shift, so holding both adds the two end rows without those
        // between.
        if (! removed && ctrl && anchorRow >= 0)
        {
            if (const auto anchorItem = itemForRow (anchorRow); anchorItem != nullptr && ! multiSelection->contains (anchorItem))
                multiSelection->addItem (anchorItem);
        }
        else if (! removed && shift && anchorRow >= 0)
        {
            // The range includes both ends and works in either direction: anchor 9 and a click on
            // 4 give rows 4 to 9.
            const auto from = juce::jmin (anchorRow, row);
            const auto to = juce::jmax (anchorRow, row);
            // A result larger than one window is not fully loaded, so the range goes to the search
            // service as row numbers. A smaller one can be added from the items in the list.
            if (sampleList->getTotalSize() > windowSize)
            {
                actions->getSearchService().addRowsToSelection (from, to);
            }
            else
            {
                for (int r = from; r <= to; ++r)
                    if (const auto rowItem = itemForRow (r); rowItem != nullptr && ! multiSelection->contains (rowItem))
                        multiSelection->addItem (rowItem);
            }
            listBox->repaint();
        }
        rowJustSelected = -1;
        // After a removal there is no anchor, so the next Ctrl click does not bring the removed
        // sample back.
        anchorRow = removed ? -1 : row;
        return;
    }

    // For a row not selected before, the table has already called selectedRowsChanged, which left
    // its number in rowJustSelected, and selecting again would do the work twice. A click on the
    // row already selected has no such call before it and is handled here, if the sample has a
    // length.
    if (row != rowJustSelected && item->getLength() > 0)
        actions->getSampleSelection().selectItemAtRow (row);
    rowJustSelected = -1;
    anchorRow = row;
}

void LibraryTableModel::selectedRowsChanged (int lastRow)
{
    // Selections made by this model to follow the sample list must not go back to the actions as
    // if the user had made them.
    if (selectingProgrammatically || lastRow < 0 || lastRow >= sampleList->getTotalSize())
        return;
    rowJustSelected = lastRow;
    actions->getSampleSelection().selectItemAtRow (lastRow);
}

//==============================================================================
bool LibraryTableModel::needsAnalysisToSort (int columnId)
{
    // Sorting by name or length is not in this list, so it stays possible while libraries are
    // busy.
    return columnId == bpmColumn || columnId == keyColumn || columnId == fileSizeColumn || columnId == dateAddedColumn;
}

juce::String LibraryTableModel::refusedSortText (int columnId)
{
    // Keep these cases in step with needsAnalysisToSort: a column listed there but not here would
    // be refused with an empty message.
    switch (columnId)
    {
        case bpmColumn:
            return "Please wait until all libraries have completed analysis before ordering by BPM.";
        case keyColumn:
            return "Please wait until all libraries have completed analysis before ordering by key.";
        case fileSizeColumn:
            return "Please wait until all libraries have completed analysis before ordering by file size.";
        case dateAddedColumn:
            return "Please wait until all libraries have completed analysis before ordering by date added.";
        default:
            return {};
    }
}

void LibraryTableModel::restoreHeaderSort()
{
    auto& header = listBox->getHeader();
    const auto column = searchFilter->sortColumn.get();
    const auto forwards = searchFilter->sortAscending.get();
    // The header's notice of this comes back asynchronously and matches the
    // stored order, so it sorts nothing.
    if (header.getSortColumnId() != column || header.isSortedForwards() != forwards)
        header.setSortColumnId (column, forwards);
}

void LibraryTableModel::sortOrderChanged (int columnId, bool forwards)
{
    if (columnId == searchFilter->sortColumn.get() && forwards == searchFilter->sortAscending.get())
        return;
    // A single busy source is enough to refuse these columns. The message needs a modal host, but
    // the refusal takes effect without one.
    if (library->countBusySources() > 0 && needsAnalysisToSort (columnId))
    {
        if (auto* modals = actions->getModals())
            modals->show (juce::translate (refusedSortTitle), juce::translate (refusedSortText (columnId)),
                          refusedSortFlags, true, {}, {}, refusedSortWidth, refusedSortMinHeight);
        // The header has already moved its arrow to the clicked column, so it is set back to the
        // order still stored in the filter.
        restoreHeaderSort();
        return;
    }
    // Kept in the search filter, so later searches keep this order.
    actions->getSearchActions().setSortOrder (columnId, forwards, true);
}

int LibraryTableModel::getColumnAutoSizeWidth (int columnId)
{
    if (columnId == nameColumn)
        return layout->nameColumnWidth.get();
    // The widest chip row seen counts only beyond the default width. changeListenerCallback
    // compares the column with this value to decide on a new layout.
    if (columnId == tagsColumn)
        return juce::jmax (defaultTagsWidth, tagsColumnWidth);
    // JUCE takes 0 to mean that the column keeps its width.
    return 0;
}

juce::String LibraryTableModel::getCellTooltip (int row, int columnId)
{
    const auto item = itemForRow (row);
    if (item == nullptr)
        return {};
    const auto waiting = juce::String (LoopIndicator::waitingText);
    switch (columnId)
    {
        case multiSelectColumn:
            return "Select multiple samples to make batch changes";
        case nameColumn:
            return item->getName();
        case typeColumn:
            // A tempo of zero or less is taken as not yet analysed, so neither "Loop" nor
            // "One-shot" is claimed until there is one.
            return item->getTempo() <= 0.0 ? waiting : (item->isLoop() ? "Loop" : "One-shot");
        case keyColumn:
            return "Key";
        case bpmColumn:
            return item->getTempo() > 0.0
                       ? "This shows the BPM of the sample, or the playback speed for one-shots when DAW sync is enabled."
                       : waiting;
        case lengthColumn:
            return juce::String ("This sample is {{length}} in minutes and seconds")
                .replace ("{{length}}", formatLengthClock (item->getLength()));
        case fileSizeColumn:
            return juce::String ("This sample is {{size}}").replace ("{{size}}", formatFileSize ((double) item->getFileSize()));
        case dateAddedColumn:
            return juce::String ("Added on {{date}}").replace ("{{date}}", formatDateAdded (item->getDateAdded()));
        default:
            return {};
    }
}

//==============================================================================
bool LibraryTableModel::isDraggable (int status)
{
    // Only samples whose file is on disk: never unset, online-only or downloading ones.
    return DownloadStatus::isOnDisk (status);
}

juce::var LibraryTableModel::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    if (selectedRows.isEmpty())
        return {};
    // The first selected row decides for the whole drag, and an empty description tells JUCE not
    // to start one. The others go along as row numbers without a check of their own.
    const auto item = itemForRow (selectedRows[0]);
    if (item == nullptr || ! isDraggable (item->getDownloadStatus()))
        return {};
    juce::Array<juce::var> rows;
    for (int i = 0; i < selectedRows.size(); ++i)
        rows.add (selectedRows[i]);
    return rows;
}

//==============================================================================
int LibraryTableModel::visibleSpan() const
{
    // The number of rows from the first to the last one in view, so one less than their count.
    // With rows 24 high and a view of 240 at the top, the last is 239 / 24 = 9 and the span is 9.
    // Scrolled by 12 pixels, a row is cut at both ends and the span is 10. The minimum of 1
    // prevents a division by zero.
    const auto rowHeight = juce::jmax (1, listBox->getRowHeight());
    const auto position = listBox->getViewport()->getViewPositionY();
    const auto first = position / rowHeight;
    const auto last = (position + listBox->getViewport()->getViewHeight() - 1) / rowHeight;
    return last - first;
}

// Returns the first row of the window to load, or -1 if the loaded one, count rows from start,
// still reaches far enough around the rows in view. An empty result returns the first visible row,
// so it does lead to a request, while a negative total does not.
int LibraryTableModel::windowToRequest (int n, int start, int count, int first, int last)
{
    const auto span = last - first;
    if (n == 0)
        return first;
    if (n < 0)
        return -1;
    // Less than one view of loaded rows is left above. Supposing a window of 100, with rows from
    // 100 on loaded and 105 to 115 in view, 5 is less than the span of 10. The new start is 105 -
    // 45 = 60, which puts the view in the middle.
    if (start > 0 && first - start < span)
        return juce::jmax (0, first - (windowSize - span) / 2);
    if (start + count < n && (start + count) - last < span)
    {
        // The same centring near the lower edge. Supposing a window of 100 and rows 85 to 95 in
        // view, this gives 85 - 45 = 40. In a result of 120 rows that would run past the end, so
        // the start moves back to 20.
        auto s = juce::jmax (0, first - (windowSize - span) / 2);
        // A result shorter than a window starts at its top, never before it.
        if (s + windowSize > n)
            s = juce::jmax (0, n - windowSize);
        return s;
    }
    return -1;
}

void LibraryTableModel::requestVisibleWindow()
{
    auto* viewport = listBox->getViewport();
    if (viewport == nullptr)
        return;
    const auto rowHeight = juce::jmax (1, listBox->getRowHeight());
    const auto position = viewport->getViewPositionY();
    const auto first = position / rowHeight;
    const auto last = (position + viewport->getViewHeight() - 1) / rowHeight;

    // While a restore is pending, the layout holds the row to go back to. Storing the present
    // position would overwrite it before changeListenerCallback has used it.
    if (! restoreScrollPending)
        layout->firstVisibleRowInSampleList = first;

    const auto window = sampleList->getWindowRange();
    const auto start = windowToRequest (sampleList->getTotalSize(), window.first, window.second, first, last);
    if (start < 0)
        return;
    actions->getSearchActions().loadVisibleRows (start, windowSize);
    // If the window has moved by the time the call returns, the cells are refreshed to take the
    // newly loaded samples. An unchanged window needs no refresh here.
    if (sampleList->getWindowRange() != window)
        listBox->updateContent();
}

void LibraryTableModel::listWasScrolled()
{
    requestVisibleWindow();
}

//==============================================================================
void LibraryTableModel::selectInListBox (int row, bool scroll)
{
    // Makes selectedRowsChanged ignore the selection below, and is reset on return. The second
    // argument of selectRow means "don't scroll", hence the opposite values in the two branches.
    const juce::ScopedValueSetter<bool> programmatic (selectingProgrammatically, true);
    if (scroll)
        listBox->selectRow (row, false, true);
    else
        listBox->selectRow (row, true, true);
}

// For a new result the order matters: rows are refreshed first, then the tags column is laid out,
// then the scroll position, the selection and the header's sort are set. The comparison that
// decides on a repaint comes last, because scrolling and selecting change which rows are shown and
// how they look.
void LibraryTableModel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The Tags column returns to its default width with the search and is
    // laid out when the new result's rows are in: laid out at once, every cell
    // of the table would move twice for one keystroke (narrowed now, widened
    // again by the new rows), and the narrowed table could be painted between.
    if (source == searchFilter)
    {
        tagsColumnWidth = defaultTagsWidth;
        return;
    }
    if (source != sampleList)
        return;

    {
        // Holds back the layout that widenTagsColumnFor would post for a wide cell. The width
        // check after this block does it instead.
        const juce::ScopedValueSetter<bool> refreshing (refreshingRows, true);
        // Another row count resizes the content, which would draw every row
        // again: the rows on screen are compared below instead. (A view no
        // taller than a row could see a row's own repaint taken for it.)
        std::optional<RowCountRepaintGate::Hold> hold;
        if (rowCountGate != nullptr && listBox->getViewport()->getViewHeight() > listBox->getRowHeight())
            hold.emplace (*rowCountGate);
        listBox->updateContent();
    }
    // Covers both directions: wider for long chip rows in this result, or narrower after the
    // filter's change reset the width.
    if (auto& header = listBox->getHeader();
        header.isColumnVisible (tagsColumn) && header.getColumnWidth (tagsColumn) != getColumnAutoSizeWidth (tagsColumn))
        view->resized();
    // The anchor was a row number of the previous result and may now mean another sample.
    anchorRow = -1;

    const auto rowHeight = juce::jmax (1, listBox->getRowHeight());
    if (restoreScrollPending)
    {
        restoreScrollPending = false;
        listBox->deselectAllRows();
        // The list scrolls just far enough to show the row asked for, so coming from above it ends
        // up at the bottom. With a stored first row of 40 and a span of 9, asking for row 49 puts
        // row 40 at the top.
        listBox->scrollToEnsureRowIsOnscreen (layout->firstVisibleRowInSampleList.get() + visibleSpan());
    }
    else
    {
        // Going to the top first makes the result independent of the earlier position. With ten
        // rows in view and the cursor at 100, row 105 is then brought in at the bottom, which
        // leaves the cursor near the middle.
        listBox->scrollToEnsureRowIsOnscreen (0);
        if (const auto cursor = sampleList->getCursor(); cursor != -1)
            listBox->scrollToEnsureRowIsOnscreen (cursor + (listBox->getHeight() / rowHeight) / 2);
    }

    const auto current = sampleList->getCurrentRow();
    if (current < 0)
    {
        const juce::ScopedValueSetter<bool> programmatic (selectingProgrammatically, true);
        listBox->deselectAllRows();
    }
    else
    {
        // Marks the current row without scrolling, so the position set above stays.
        selectInListBox (current, false);
    }

    restoreHeaderSort();
    // A result that shows the same rows with the same looks draws nothing;
    // the cells that follow their samples draw their own changes.
    auto shown = ShownRows::of (*listBox, sampleList->getTotalSize(), [this] (int row)
                                { return lookOfRow (row); });
    if (shown != lastShown)
        listBox->repaint();
    lastShown = std::move (shown);
}

// Must contain whatever paintRowBackground and paintCell draw from a row's state: selection,
// hover, the checkbox, the text colour, length, size and date. Something newly painted but not
// added here could change without the table being drawn again.
juce::String LibraryTableModel::lookOfRow (int row) const
{
    const auto item = itemForRow (row);
    if (item == nullptr)
        return {};
    const auto selected = listBox->isRowSelected (row);
    juce::String look;
    look << (selected ? "s" : "-")
         << (row == hoveredRow ? "h" : "-") << (multiSelection->contains (item) ? "m" : "-")
         << juce::String::toHexString ((int) textColourFor (*item, selected).getARGB()) << "|"
         << formatLengthShort (item->getLength()) << "|" << formatFileSize ((double) item->getFileSize()) << "|"
         << formatDateAdded (item->getDateAdded());
    return look;
}

void LibraryTableModel::showRow (int row, bool select)
{
    if (select)
    {
        selectInListBox (row, true);
        return;
    }
    // Stores the first row that would put the wanted one at the bottom of the view: row 49 with a
    // span of 9 stores 40. Nothing moves yet, as the next change of the sample list does the
    // scrolling.
    layout->firstVisibleRowInSampleList = juce::jmax (0, row - visibleSpan());
    restoreScrollPending = true;
}

bool LibraryTableModel::setHoveredRow (int row)
{
    if (row == hoveredRow)
        return false;
    // Uses the old hoveredRow, so it has to come before the assignment. A row without a component,
    // such as -1 when nothing is hovered, is skipped by the helper.
    setRowMoreOptionsVisible (listBox->getComponentForRowNumber (hoveredRow), false);
    setRowMoreOptionsVisible (listBox->getComponentForRowNumber (row), true);
    hoveredRow = row;
    return true;
}

void LibraryTableModel::setRowMoreOptionsVisible (juce::Component* rowComponent, bool visible)
{
    if (rowComponent == nullptr)
        return;
    // The cells are children of the row's component, and the name label is the one with the
    // options button.
    for (auto* child : rowComponent->getChildren())
        if (auto* label = dynamic_cast<ListNameLabel*> (child))
            label->setMoreOptionsVisible (visible);
}

void LibraryTableModel::tagChipClicked (const std::shared_ptr<TagNode>& chipTag, bool leftButton)
{
    // The chip's own: a refresh while the menu is open may hand the chip another tag, or end it.
    const auto tag = chipTag;
    if (tag == nullptr)
        return;
    log->log ("LibraryTableModel:: Column Tag Select " + tag->getName());
    auto& tags = actions->getTagActions();
    if (leftButton)
    {
        tags.selectTag (tag);
        return;
    }
    const bool inSearch = searchFilter->containsTag (tag);
    juce::PopupMenu menu;
    // One id serves both wordings, and both lead to the same selectTag call below.
    menu.addItem (addTagId, juce::translate (inSearch ? "Remove tag from search" : "Add tag to search"));
    menu.addItem (filterByTagId, juce::translate ("Filter search by tag"));
    const juce::Component::SafePointer<LibraryTableView> alive (view);
    const auto result = showMenu (menu);
    // The model goes with its view, so its members must not be read after the menu if the view is
    // gone.
    if (alive == nullptr)
        return;
    if (result == addTagId)
    {
        tags.selectTag (tag);
    }
    else if (result == filterByTagId)
    {
        // Set before either branch starts a search. A tag that is not in the search is added by
        // selectTag. One that is already there must not be passed to it, since that is the call
        // behind "Remove tag from search", so the search just runs again from the top.
        searchFilter->searchMode = true;
        if (! inSearch)
        {
            tags.selectTag (tag);
        }
        else
        {
            sampleList->resetCursor();
            actions->getSearchService().getMatchingSamples (0, true, false);
        }
    }
}

} // namespace vexa
