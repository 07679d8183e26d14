/*
 * Shows the sample table with its header overlays, empty-state messages, quick help and drags out
 * to other programs. init() builds the list, then the columns, then the model, and only then
 * listens to the shared state objects. Their change messages arrive in one callback, which either
 * refreshes one part or decides again which message covers the table and how the header looks.
 * Column resizes and scrolling move the overlays and report the widths to whoever lines up with
 * them. A drag remembers its first row's item and is tried again on each mouse movement until the
 * outside drag starts, with a progress indicator shown meanwhile.
 */
#include "ui/browser/LibraryTableView.h"

#include "controller/AppActions.h"
#include "controller/DragActions.h"
#include "controller/LibraryActions.h"
#include "controller/SearchActions.h"
#include "controller/WindowCommands.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/LocationFilterState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"
#include "ui/kit/FloatingWindowOverlay.h"

#include <algorithm>

namespace vexa
{

// The bullets are UTF-8 byte pairs, so this text has to reach juce::String through
// CharPointer_UTF8, as init() does; the plain char constructor expects ASCII.
const char* const LibraryTableView::noResultsText =
    "   No samples found matching this search.\n\n   Suggestions:\n"
    "      \xc2\xb7 Check search spelling or try a different search.\n"
    "      \xc2\xb7 Try removing tags.\n"
    "      \xc2\xb7 Try removing loop/one-shot filters.";

LibraryTableView::LibraryTableListBox::LibraryTableListBox (LibraryTableView& owner)
    : view (owner)
{
}

// Flattens the visible columns into id and width pairs and compares them with the last layout.
// Columns 1 and 8 at widths 22 and 300 give {1, 22, 8, 300}, so a new width, a new order, or a
// column shown or hidden each makes a difference.
void LibraryTableView::LibraryTableListBox::tableColumnsResized (juce::TableHeaderComponent* header)
{
    // The header's notice of widths the rows were already laid out on does nothing.
    std::vector<int> columns;
    auto& shown = getHeader();
    for (int i = 0; i < shown.getNumColumns (true); ++i)
    {
        const auto id = shown.getColumnIdOfIndex (i, true);
        columns.insert (columns.end(), { id, shown.getColumnWidth (id) });
    }
    if (columns == laidOut)
        return;
    // Stored before the work below, so a nested notice with the same widths stops at the
    // comparison above.
    laidOut = std::move (columns);

    view.layoutHeaderOverlays();
    view.alignFilterBar();
    if (view.layout != nullptr)
        view.layout->nameColumnWidth = getHeader().getColumnWidth (LibraryTableModel::nameColumn);
    // The framework refreshes every row's cells when the columns resize; the
    // rows' samples are the same.
    if (view.model != nullptr)
        view.model->setRefreshingColumnsOnly (true);
    juce::TableListBox::tableColumnsResized (header);
    // Has to be cleared once the framework is done, or later refreshes with changed data would
    // leave cells showing their old content.
    if (view.model != nullptr)
        view.model->setRefreshingColumnsOnly (false);
}

void LibraryTableView::LibraryTableListBox::listWasScrolled()
{
    // The select-all button and result count are children of the view, not of the header, so
    // scrolling does not carry them along and they are placed again here.
    view.layoutHeaderOverlays();
    view.alignFilterBar();
    if (view.model != nullptr)
        view.model->listWasScrolled();
}

//==============================================================================
LibraryTableView::LibraryTableView()
{
}

LibraryTableView::~LibraryTableView()
{
    // Notices are stopped first, so no change message can reach a view that is half taken down.
    // Slots that hold null are skipped.
    for (auto* source : listenedTo)
        if (source != nullptr)
            source->removeChangeListener (this);
    listBox.removeMouseListener (this);
    // The header and the list keep plain pointers to the look-and-feel and the model. Both
    // pointers are cleared before the objects they point to are freed.
    listBox.getHeader().setLookAndFeel (nullptr);
    hideDragProgress();
    selectAll.reset();
    listBox.setModel (nullptr);
    model.reset();
    headerLookAndFeel.reset();
}

// Needs `actions` to be set already. The order matters: `layout` is fetched before the column
// visibility is worked out, the columns exist before the model gets the list, and listening starts
// last because the change callback uses the model's companions without null checks.
void LibraryTableView::init()
{
    auto& vexaModel = actions->getModel();
    auto* selection = vexaModel.getMultipleSelectionModel();
    layout = vexaModel.getLayoutState();

    setName ("Library Table View");
    listBox.setName ("Table List Box");
    addAndMakeVisible (listBox);

    selectAll = std::make_unique<SelectAllButton> (*selection);
    setActionsAndInit (*selectAll, actions);
    // Added after the list so that it lies in front of it, over the header's left end.
    addAndMakeVisible (*selectAll);

    headerLookAndFeel = std::make_unique<LibraryTableHeaderLookAndFeel>();
    listBox.getHeader().setLookAndFeel (headerLookAndFeel.get());

    // mouseMove() divides by the list's row height, so it may never be zero.
    listBox.setRowHeight (juce::jmax (1, rowHeight));
    listBox.getViewport()->setSingleStepSizes (20, rowHeight);
    listBox.updateContent();

    // Each column starts out visible; updateColumnVisibility() then hides the optional ones whose
    // bit is not set.
    for (const auto& column : LibraryTableModel::columns())
        listBox.getHeader().addColumn (column.header, column.id, column.width, column.minimum, column.maximum,
                                       column.flags | juce::TableHeaderComponent::visible);
    // The framework's header menu would let the user toggle columns without touching
    // `visibleColumns`, and the next layout change would undo that.
    listBox.getHeader().setPopupMenuActive (false);
    updateColumnVisibility();
    // With true, events from the list's nested children arrive here as well, so the mouse handlers
    // must convert positions before using them.
    listBox.addMouseListener (this, true);

    model = std::make_unique<LibraryTableModel> (listBox, *actions, *this);
    listBox.setModel (model.get());
    listBox.updateContent();

    for (auto* label : { &emptyPackLabel, &emptyLibraryLabel })
    {
        addChildComponent (*label);
        label->setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 30.0f));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colour (emptyTextColour));
        // These labels cover the whole view, so clicks have to pass through them to what lies
        // below.
        label->setInterceptsMouseClicks (false, false);
    }
    emptyPackLabel.setText (juce::translate (emptyPackText), juce::dontSendNotification);
    emptyLibraryLabel.setText (juce::translate (emptyLibraryText), juce::dontSendNotification);

    addChildComponent (addLibraryButton);
    addLibraryButton.onClick = [this]
    { actions->getLibraryActions().addLibrary(); };
    addChildComponent (loginButton);
    loginButton.onClick = [this]
    { actions->getWindowCommands().showAccountPanel(); };

    addChildComponent (noResultsLabel);
    noResultsLabel.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 18.0f));
    noResultsLabel.setJustificationType (juce::Justification::centredLeft);
    noResultsLabel.setBorderSize ({ 0, 50, 0, 50 });
    noResultsLabel.setColour (juce::Label::textColourId, juce::Colour (noResultsColour));
    noResultsLabel.setColour (juce::Label::backgroundColourId, juce::Colour (noResultsBackground));
    noResultsLabel.setText (juce::translate (juce::String (juce::CharPointer_UTF8 (noResultsText))), juce::dontSendNotification);

    setActionsAndInit (resultCount, actions);
    addAndMakeVisible (resultCount);
    // Not added to the view here: showDragProgress() puts it on the floating overlay while a drag
    // waits.
    setActionsAndInit (dragProgress, actions);

    // The three hooks are filled in only when still null, so one set before init() is kept. This
    // one reports whether the drag really started: an empty result from startDrag() counts as not
    // started, and the drag goes on waiting.
    if (startExternalDrag == nullptr)
        startExternalDrag = [this] (bool raw, const ItemPtr& item)
        { return item != nullptr && ! actions->getDragActions().startDrag (raw, *item).isEmpty(); };
    if (onDownloadItem == nullptr)
        onDownloadItem = [this] (const ItemPtr& item)
        { actions->downloadPackItem (item); };
    if (onCancelDownload == nullptr)
        onCancelDownload = [this] (const ItemPtr& item)
        { actions->getProductActions().cancelSampleDownload (item); };

    // `listenedTo` needs a slot for each entry, since the loop below stores them by index and the
    // destructor uses them to unregister.
    juce::ChangeBroadcaster* sources[] = { &library.get(), layout, vexaModel.getTimestretcherState(),
                                           vexaModel.getSearchFilterState(), vexaModel.getLocationFilterState(),
                                           &actions->getSampleList(), &favourites.get(), selection };
    for (size_t i = 0; i < std::size (sources); ++i)
    {
        listenedTo[i] = sources[i];
        sources[i]->addChangeListener (this);
    }
    // No library message has come yet, so the state that the change callback would set is set by
    // hand once.
    headerLookAndFeel->libraryHasSources = ! library->getSources().empty();
    selectAll->setLibraryHasSources (headerLookAndFeel->libraryHasSources);
    updateSelectAllTooltip();
    // The current result as if it had just arrived.
    model->changeListenerCallback (&actions->getSampleList());
    updateEmptyStates();
}

bool LibraryTableView::isRecentFiles() const
{
    return actions != nullptr && actions->getModel().getSearchFilterState()->showRecentFiles.get();
}

//==============================================================================
void LibraryTableView::resized()
{
    const auto bounds = getLocalBounds();
    emptyPackLabel.setBounds (bounds);
    emptyLibraryLabel.setBounds (bounds);
    addLibraryButton.setBounds (bounds);
    const auto headerBottom = listBox.getHeader().getBottom();
    // Starts below the header so that the column titles stay uncovered, and never gets a negative
    // height when the view is shorter than the header.
    noResultsLabel.setBounds (0, headerBottom, getWidth(), juce::jmax (0, getHeight() - headerBottom));
    listBox.setBounds (bounds);
    // Columns get their widths before the overlays are placed further down, because
    // layoutHeaderOverlays() reads those widths.
    listBox.autoSizeAllColumns();
    listBox.layOutColumnsNow();
    if (model != nullptr)
        model->requestVisibleWindow();
    layoutHeaderOverlays();
    // The button begins 40 pixels below the middle and fills the rest: a height of 600 gives top
    // 340 and height 260. In a view 60 high, 30 + 40 would pass the bottom, so the top is held at
    // 60 and the button gets no height.
    const auto loginTop = juce::jmin (getHeight(), getHeight() / 2 + 40);
    loginButton.setBounds (0, loginTop, getWidth(), getHeight() - loginTop);
}

void LibraryTableView::layoutHeaderOverlays()
{
    // The button does not exist before init() and is already gone when the destructor detaches the
    // model, yet resizes and scrolls may still call this.
    if (selectAll == nullptr)
        return;
    auto& header = listBox.getHeader();
    const auto scroll = listBox.getViewport()->getViewPositionX();
    selectAll->setBounds (-scroll, 0, 22, 22);

    // Adds up the columns that stand before the name column. With widths 22, 42, 25 and 35 the sum
    // is 124, so the unscrolled result count starts at 164, leaving 40 pixels for the title.
    int left = 0;
    for (auto id : { LibraryTableModel::multiSelectColumn, LibraryTableModel::markerColumn,
                     LibraryTableModel::favouriteColumn, LibraryTableModel::statusColumn })
        left += header.getColumnWidth (id);
    const auto nameWidth = header.getColumnWidth (LibraryTableModel::nameColumn);
    const auto stored = layout != nullptr ? layout->nameColumnWidth.get() : nameWidth;
    // Uses the smaller of the stored and the current name width, less 55, but at least 95: a name
    // column of 300 gives 245, while one of 120 would give 65 and so gets 95.
    resultCount.setBounds (left + 40 - scroll, 0, juce::jmax (95, juce::jmin (stored, nameWidth) - 55), 20);
}

// The values follow the order of the Column ids, and the receiver depends on that order.
// Multi-select, marker, favourite, tags and status are fixed numbers, the name width is read from
// the header, and the remaining columns count as 0 while hidden. The cast is only used for
// reading.
LibraryTableView::ColumnWidths LibraryTableView::getColumnWidths() const
{
    auto& header = const_cast<LibraryTableListBox&> (listBox).getHeader();
    const auto shownWidth = [&header] (int id)
    { return header.isColumnVisible (id) ? header.getColumnWidth (id) : 0; };
    using M = LibraryTableModel;
    return { 22, 42, 25, header.getColumnWidth (M::nameColumn), shownWidth (M::typeColumn), shownWidth (M::keyColumn),
             shownWidth (M::bpmColumn), 150, shownWidth (M::lengthColumn), shownWidth (M::fileSizeColumn),
             shownWidth (M::dateAddedColumn), 35 };
}

void LibraryTableView::alignFilterBar()
{
    // The widths do not include the scroll position, so it is passed along for the receiver to
    // shift by.
    if (onColumnsAligned != nullptr)
        onColumnsAligned (getColumnWidths(), listBox.getViewport()->getViewPositionX());
}

// Each column id is a single bit and doubles as its mask. Stored bits of 32 show the key column
// (32) and hide the BPM column (64). Columns that are not optional are left alone.
void LibraryTableView::updateColumnVisibility()
{
    const auto bits = layout != nullptr ? layout->visibleColumns.get() : LayoutState::defaultVisibleColumns;
    auto& header = listBox.getHeader();
    for (const auto& column : LibraryTableModel::columns())
        if (LibraryTableModel::isOptionalColumn (column.id))
            header.setColumnVisible (column.id, (bits & column.id) != 0);
}

void LibraryTableView::updateSelectAllTooltip()
{
    if (selectAll == nullptr)
        return;
    const auto* selection = actions->getModel().getMultipleSelectionModel();
    selectAll->setTooltip (juce::translate (selection->isEmpty() ? "Select all samples in list" : "Deselect all samples in list"));
}

//==============================================================================
void LibraryTableView::setHeaderTextColour (int paletteId)
{
    // Asked at every library, filter and result change: the header is drawn
    // again only when its text colour does change.
    auto& header = listBox.getHeader();
    const auto colour = findColour (paletteId);
    // findColour() alone could return an inherited colour that happens to match, so the header
    // must also have a colour of its own before the call is skipped.
    if (header.isColourSpecified (juce::TableHeaderComponent::textColourId)
        && header.findColour (juce::TableHeaderComponent::textColourId) == colour)
        return;
    header.setColour (juce::TableHeaderComponent::textColourId, colour);
    header.repaint();
}

// The timer keeps the number of the decision that started it. If that was 7 and
// updateEmptyStates() has since moved on to 8, the late call does nothing, so the message appears
// only after a full delay without a new decision. The weak reference covers a view deleted in the
// meantime.
void LibraryTableView::showEmptyLibraryLater()
{
    // A later decision (a search typed, a library added) overrides this one.
    juce::Timer::callAfterDelay (emptyLibraryDelayMs, [safe = juce::WeakReference<LibraryTableView> (this), decision = emptyStateDecision]
                                 {
        if (safe != nullptr && safe->emptyStateDecision == decision)
            safe->showEmptyLibrary(); });
}

void LibraryTableView::showEmptyLibrary()
{
    const auto sources = library->getSources();
    emptyLibraryLabel.setVisible (true);
    addLibraryButton.setVisible (true);
    // Offered only when the library has sources but none of them is local.
    loginButton.setVisible (! library->hasLocalSources() && ! sources.empty());
    noResultsLabel.setVisible (false);
    emptyPackLabel.setVisible (false);
}

// The first matching case wins: an empty pack, then a typed search, then a library with nothing to
// show, then rows, then no match. So a search typed into an empty library reports no results
// instead of asking for a library.
void LibraryTableView::updateEmptyStates()
{
    auto& vexaModel = actions->getModel();
    auto* locations = vexaModel.getLocationFilterState();
    auto* search = vexaModel.getSearchFilterState();
    const auto rows = actions->getSampleList().getTotalSize();
    // Raised on each run, whatever the outcome, because this is what cancels a delayed
    // empty-library message.
    ++emptyStateDecision;

    // Sample info is switched back on first and off again only in the empty-library case. The
    // change callback answers layout messages without returning here, so sending them cannot cause
    // a loop.
    if (! layout->showSampleInfo.get())
    {
        layout->showSampleInfo = true;
        layout->sendChangeMessage();
    }

    const auto hideAllBut = [this] (juce::Component* shown)
    {
        // Passing nullptr hides all four. The login button is not in the list and is handled
        // separately.
        for (juce::Component* c : { (juce::Component*) &emptyPackLabel, (juce::Component*) &emptyLibraryLabel,
                                    (juce::Component*) &addLibraryButton, (juce::Component*) &noResultsLabel })
            c->setVisible (c == shown);
    };

    // An active filter whose source the library cannot find gives null and falls through to the
    // later cases.
    const auto packSource = locations->isPackFilterActive() ? library->getSource (locations->getSelectedPackSourceId()) : nullptr;
    if (packSource != nullptr && packSource->getFileCount() == 0)
    {
        hideAllBut (&emptyPackLabel);
        loginButton.setVisible (false);
        setHeaderTextColour (VexaLookAndFeel::listBackgroundColourId);
    }
    else if (search->searchText.get().isNotEmpty())
    {
        hideAllBut (rows > 0 ? nullptr : &noResultsLabel);
        setHeaderTextColour (rows > 0 ? VexaLookAndFeel::listTextColourId : VexaLookAndFeel::listBackgroundColourId);
    }
    else if (library->getSources().empty() || (rows == 0 && ! library->hasLocalSources() && ! locations->isFiltering()))
    {
        // Nothing is shown or hidden yet: what is on screen stays until the delay has passed. Only
        // the sample info and the header colour change at once.
        showEmptyLibraryLater();
        layout->showSampleInfo = false;
        layout->sendChangeMessage();
        setHeaderTextColour (VexaLookAndFeel::listBackgroundColourId);
    }
    else if (rows > 0)
    {
        hideAllBut (nullptr);
        loginButton.setVisible (false);
        setHeaderTextColour (VexaLookAndFeel::listTextColourId);
    }
    else
    {
        hideAllBut (&noResultsLabel);
        loginButton.setVisible (false);
        setHeaderTextColour (VexaLookAndFeel::listBackgroundColourId);
    }
    prepareHeader();
}

void LibraryTableView::prepareHeader()
{
    auto& header = listBox.getHeader();
    const bool recent = isRecentFiles();
    using M = LibraryTableModel;
    // A recent-files list reuses the name column, which then stands for the time of selection, as
    // headerHelp() tells the user.
    header.setColumnName (M::nameColumn, juce::translate (recent ? "Recent files" : "Name"));

    // Sortable or not: the framework has no setter for a column's flags, so
    // the five columns are made again (same place and width) when that changes.
    if (recent != headerShowsRecentFiles)
    {
        headerShowsRecentFiles = recent;
        const auto bits = layout->visibleColumns.get();
        for (auto id : { M::keyColumn, M::bpmColumn, M::lengthColumn, M::fileSizeColumn, M::dateAddedColumn })
        {
            // The index counts hidden columns too (false), and addColumn() below inserts by that
            // same count, so the column returns to its exact place.
            const auto index = header.getIndexOfColumnId (id, false);
            const auto width = header.getColumnWidth (id);
            // The result is used without a check for the end, so the five ids in this loop must
            // stay in columns().
            const auto* definition = std::find_if (M::columns().begin(), M::columns().end(), [id] (const auto& c)
                                                   { return c.id == id; });
            int flags = M::optionalColumnFlag | ((bits & id) != 0 ? juce::TableHeaderComponent::visible : 0);
            if (! recent)
            {
                flags |= juce::TableHeaderComponent::sortable;
                // The sort direction is stored in the column's own flags and goes away with
                // removeColumn(), so it is read and carried over beforehand.
                if (header.getSortColumnId() == id)
                    flags |= header.isSortedForwards() ? juce::TableHeaderComponent::sortedForwards
                                                       : juce::TableHeaderComponent::sortedBackwards;
            }
            header.removeColumn (id);
            header.addColumn (definition->header, id, width, definition->minimum, definition->maximum, flags, index);
        }
    }
    // Recent files are ordered through the name column. The rebuilt columns carry no sort flag in
    // this mode, so a sort on one of them has to be replaced here.
    if (recent && header.getSortColumnId() != M::nameColumn && model != nullptr)
        model->sortOrderChanged (M::nameColumn, true);
    resultCount.setVisible (! recent);
}

//==============================================================================
std::pair<juce::String, juce::String> LibraryTableView::headerHelp (int columnId, bool recent)
{
    using M = LibraryTableModel;
    switch (columnId)
    {
        case M::nameColumn:
            return recent ? std::pair<juce::String, juce::String> { "Selection Time", "Click to sort your list by selection time." }
                          : std::pair<juce::String, juce::String> { "Sample Name", "Click to sort your list by file name." };
        case M::typeColumn:
            return { "Sample Type", "Shows whether a sample is a loop or one-shot." };
        case M::keyColumn:
            return { "Sample Key", recent ? "Shows the key of a sample." : "Shows the key of a sample.  Click to sort your list by key." };
        case M::bpmColumn:
            return { "Sample BPM", recent ? "Shows the BPM of the loop or playback speed of a one-shot (when DAW sync is enabled)."
                                          : "Shows the BPM of the loop or playback speed of a one-shot (when DAW sync is "
                                            "enabled).  Click to sort your list by BPM." };
        case M::tagsColumn:
            return { "Sample Tags", "Shows tags associated with a sample." };
        case M::lengthColumn:
            return { "Sample Length", "Click to sort by length in minutes and seconds." };
        case M::fileSizeColumn:
            return { "Sample Filesize", "Click to sort by file size." };
        case M::dateAddedColumn:
            return { "Sample Added Date", "Click to sort by date added." };
        // The multi-select, marker, favourite and status headers end here, as does id 0 from a
        // position outside the columns. The empty pair clears the help text.
        default:
            return {};
    }
}

std::pair<juce::String, juce::String> LibraryTableView::rowHelp (int columnId)
{
    using M = LibraryTableModel;
    switch (columnId)
    {
        case M::multiSelectColumn:
            return { "Selected State", "Select two or more samples to make type, tempo, tag and favorite changes to multiple samples at a time." };
        case M::markerColumn:
        case M::nameColumn:
            return { "Sample", "Select a sample to see detail and load for playback." };
        case M::favouriteColumn:
            return { "Favorite", "Click the heart icon to add or remove this sample from your favorites list." };
        case M::typeColumn:
            return { "Sample Type", "Shows whether this sample is a loop or one-shot." };
        case M::bpmColumn:
            return { "Sample BPM", "This shows the BPM of the sample, or the playback speed for one-shots when DAW sync is enabled." };
        case M::tagsColumn:
            return { "Sample Tags", "This shows the associated sample tags.  Click a tag to add to/remove from the search filter." };
        case M::lengthColumn:
            return { "Sample Length", "This shows the sample length in minutes and seconds without any time stretch applied." };
        case M::fileSizeColumn:
            return { "Sample Filesize", "This shows the sample file size." };
        case M::dateAddedColumn:
            return { "Sample Added Date", "This shows the date the sample was added to your filesystem." };
        case M::statusColumn:
            return { "Sample Status", "Shows whether a sample is online (cloud icon), downloaded (green), or a local user sample (gray)." };
        default:
            return {};
    }
}

void LibraryTableView::mouseMove (const juce::MouseEvent& e)
{
    if (actions == nullptr || model == nullptr)
        return;
    auto& header = listBox.getHeader();
    auto& search = actions->getSearchActions();

    // The event may come from any component inside the list, so its position is converted first.
    // Header coordinates already include the sideways scroll, because the header moves with the
    // content.
    const auto inHeader = e.getEventRelativeTo (&header);
    if (header.getLocalBounds().contains (inHeader.getPosition()))
    {
        const auto id = header.getColumnIdAtX (inHeader.x);
        const auto help = headerHelp (id, isRecentFiles());
        search.setQuickHelp (help.first, help.second);
        return;
    }

    if (e.eventComponent != nullptr && e.eventComponent->getName() == "displayContainer")
    {
        search.setQuickHelp ({}, {});
    }
    else if (actions->getSampleList().getTotalSize() == 0)
    {
        search.setQuickHelp ("No Results", "No samples match the search criteria you've chosen.");
    }
    else
    {
        const auto inList = e.getEventRelativeTo (&listBox);
        // List coordinates ignore the sideways scroll, so it is added: x 100 with 60 scrolled away
        // looks up the column at 160.
        const auto help = rowHelp (header.getColumnIdAtX (inList.x + listBox.getViewport()->getViewPositionX()));
        search.setQuickHelp (help.first, help.second);
    }

    const auto rows = actions->getSampleList().getTotalSize();
    if (rows > 0)
    {
        const auto inList = e.getEventRelativeTo (&listBox);
        auto* viewport = listBox.getViewport();
        // Turns the position into one within the whole content. With the view scrolled to 240, the
        // mouse at 70 and the viewport starting at 22, y is 288, which is row 12 at a row height
        // of 24.
        const auto y = viewport->getViewPositionY() + inList.y - viewport->getY();
        auto row = y / listBox.getRowHeight();
        // The test on y is needed because integer division rounds towards zero, so -5 would count
        // as row 0. The test on `rows` catches the blank space below the last row.
        if (inList.x > listBox.getWidth() || y < 0 || row >= rows)
            row = -1;
        if (model->setHoveredRow (row))
            repaint();
    }
}

void LibraryTableView::mouseExit (const juce::MouseEvent& e)
{
    // While a button is held, as in a drag that leaves the table, the hovered row and the help
    // text stay as they are.
    if (model == nullptr || e.mods.isAnyMouseButtonDown())
        return;
    if (actions != nullptr)
        actions->getSearchActions().setQuickHelp ({}, {});
    if (model->setHoveredRow (-1))
        repaint();
}

//==============================================================================
LibraryTableView::ItemPtr LibraryTableView::draggedRowItem (const SourceDetails& details) const
{
    // The drag description is expected to be an array of row numbers, of which only the first is
    // used. Anything else, or a row outside the current result, gives null, which callers take as
    // a drag that is not theirs.
    const auto* rows = details.description.getArray();
    if (rows == nullptr || rows->isEmpty() || actions == nullptr)
        return {};
    const auto row = (int) rows->getReference (0);
    auto& list = actions->getSampleList();
    if (row < 0 || row >= list.getTotalSize())
        return {};
    return list.getItem (row);
}

void LibraryTableView::showDragProgress()
{
    if (dragProgressShown)
        return;
    // Without an overlay the flag stays false, so a later call tries again.
    if (auto* overlay = actions->getFloatingWindowOverlay())
    {
        dragProgress.setSize (DraggingProgress::size, DraggingProgress::size);
        dragProgress.setVisible (true);
        overlay->addAndMakeVisible (dragProgress);
        dragProgress.startTimer (dragProgressTimerMs);
        dragProgressShown = true;
    }
}

void LibraryTableView::dragOperationStarted (const SourceDetails& details)
{
    draggedItem = draggedRowItem (details);
    // No picture of the rows follows the mouse.
    setCurrentDragImage (juce::ScaledImage (emptyDragImage));
    if (actions != nullptr && ! actions->getDragActions().isDragReady())
        showDragProgress();
    // Cleared for each new drag, because dragOperationEnded() leaves it as it was.
    externalDragStarted = false;
}

void LibraryTableView::startDragToHost()
{
    // The Alt key is read at the moment the outside drag is attempted, not when the mouse drag
    // began.
    const bool raw = juce::ModifierKeys::currentModifiers.isAltDown();
    externalDragStarted = startExternalDrag != nullptr && startExternalDrag (raw, draggedItem);
    // Ready, yet no file yet (the sample was still loading when its render was
    // asked for): the drag keeps waiting, with its progress, and tries again.
    if (! externalDragStarted)
        showDragProgress();
}

void LibraryTableView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragProgressShown)
    {
        if (auto* parent = dragProgress.getParentComponent())
        {
            // The indicator lives on the overlay, so the mouse's screen position is converted to
            // that parent's coordinates.
            const auto at = parent->getLocalPoint (nullptr, e.getScreenPosition());
            dragProgress.setTopLeftPosition (at.x + dragProgressOffset, at.y);
        }
    }
    // Tried on each movement until it succeeds; `externalDragStarted` then prevents a second start
    // from the same drag.
    if (draggedItem != nullptr && ! externalDragStarted && actions->getDragActions().isDragReady())
    {
        startDragToHost();
        if (externalDragStarted)
            hideDragProgress();
    }
}

bool LibraryTableView::isInterestedInDragSource (const SourceDetails& details)
{
    const auto item = draggedRowItem (details);
    // The view is also a target for its own rows, which is what brings itemDragMove() its calls.
    // Items whose download status rules out dragging are turned down here.
    return item != nullptr && LibraryTableModel::isDraggable (item->getDownloadStatus());
}

void LibraryTableView::itemDragMove (const SourceDetails& details)
{
    const auto item = draggedRowItem (details);
    if (item == nullptr || actions == nullptr || ! actions->getDragActions().isDragReady() || externalDragStarted)
        return;
    // Restores the item if this drag has none, since startDragToHost() passes on `draggedItem` and
    // not the one looked up here.
    if (draggedItem == nullptr)
        draggedItem = item;
    startDragToHost();
    if (externalDragStarted)
    {
        hideDragProgress();
        draggedItem = nullptr;
    }
}

void LibraryTableView::itemDragExit (const SourceDetails& details)
{
    // Leaving the table gives the drag one more attempt to start.
    itemDragMove (details);
}

void LibraryTableView::hideDragProgress()
{
    // May be called at any time, including from the destructor; without a shown indicator it does
    // nothing.
    if (! dragProgressShown)
        return;
    if (auto* parent = dragProgress.getParentComponent())
        parent->removeChildComponent (&dragProgress);
    dragProgress.stopTimer();
    dragProgressShown = false;
}

void LibraryTableView::dragOperationEnded (const SourceDetails&)
{
    hideDragProgress();
    draggedItem = nullptr;
}

//==============================================================================
void LibraryTableView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto& vexaModel = actions->getModel();
    // Must return before updateEmptyStates(), which itself sends layout messages and would
    // otherwise be called again by them.
    if (source == layout)
    {
        updateColumnVisibility();
        return;
    }
    if (source == &favourites.get())
    {
        listBox.updateContent();
        return;
    }
    if (source == vexaModel.getMultipleSelectionModel())
    {
        updateSelectAllTooltip();
        listBox.repaint();
        selectAll->repaint();
        return;
    }
    if (source == vexaModel.getTimestretcherState())
    {
        listBox.repaint();
        return;
    }
    if (source == &library.get())
    {
        const auto hasSources = ! library->getSources().empty();
        // Compared before the new value is stored. repaint() only marks the header for drawing, so
        // it is painted later with the flag already updated.
        if (hasSources != headerLookAndFeel->libraryHasSources)
            listBox.getHeader().repaint();
        headerLookAndFeel->libraryHasSources = hasSources;
        selectAll->setLibraryHasSources (hasSources);
    }
    // Reached by library, search filter, location filter and sample list changes, each of which
    // can alter which message applies.
    updateEmptyStates();
}

} // namespace vexa
