#include "controller/ProductActions.h"
#include "controller/SearchActions.h"
#include "database/LocalSearchService.h"
#include "database/SearchIndex.h"
#include "state/AudioLibraryItem.h"
#include "state/LayoutState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/SourceStatus.h"
#include "state/TagsModel.h"
#include "state/VexaModel.h"
#include "ui/kit/BpmCell.h"
#include "ui/browser/LibraryTableView.h"
#include "ui/browser/RightPanelView.h"
#include "ui/browser/SampleListToolbar.h"
#include "ui/browser/StatusCell.h"
#include "ui/kit/Modals.h"
#include "ui/kit/TagButton.h"
#include "ui/kit/TagButtonCollection.h"
#include "ui/kit/VexaLookAndFeel.h"
#include "ui/support/EditorFixture.h"
#include "ui/support/Ink.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/FillCounter.h"
#include "ui/support/PaintCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vexa::test
{

using M = LibraryTableModel;

juce::MouseEvent tableClick (juce::Component& on, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &on, &on, now, { 5.0f, 5.0f }, now, 1, false);
}

struct SampleTable : EditorFixture
{
    SampleTable() { librarySize = 5000; }

    RightPanelView& panel() { return *dynamic_cast<RightPanelView*> (childNamed ("RightPanelView")); }
    LibraryTableView& table() { return panel().getTable(); }
    M& model() { return *table().getModel(); }
    SampleListModel& list() { return actions().getSampleList(); }
    MultipleSelectionModel& selection() { return *actions().getModel().getMultipleSelectionModel(); }
    SearchFilterState& filter() { return *actions().getModel().getSearchFilterState(); }

    // Names long enough for a row of them to need more than the Tags column's
    // default, the result searched again; its Tags column width.
    int giveTagsLongNames()
    {
        for (int id = GeneratedLibrary::firstTagId; id < GeneratedLibrary::firstTagId + GeneratedLibrary::numTags; ++id)
            if (auto tag = juce::SharedResourcePointer<TagsModel>()->getTagById (id))
                tag->setName ("A rather long tag name " + juce::String (id));
        actions().getSearchActions().rerunSearch();
        flushMessages();
        return table().getListBox().getHeader().getColumnWidth (M::tagsColumn);
    }

    void click (int row, int column, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        model().cellClicked (row, column, tableClick (table(), mods));
    }

    bool isMarked (int row) { return selection().getSelectedIds().count (list().getItem (row)->getListId()) > 0; }

    void scrollToRow (int row)
    {
        table().getListBox().getViewport()->setViewPosition (0, row * LibraryTableView::rowHeight);
        flushMessages();
    }

    // The start-up's analysis ending searches again: its answer remakes the
    // rows' cells and meets a click in its way with no loaded row. Tests that
    // watch cells or clicks across some time begin after it.
    bool waitForTheStartupsAnalysis()
    {
        const bool ended = runMessageLoopUntil ([this] { return ! analysisBusy(); });
        flushMessages();
        return ended;
    }

    // Whatever the opening left to draw under the counter is drawn first,
    // once the start-up's analysis (whose results redraw cells) has ended.
    void drawWhatTheOpeningLeft (PaintCounter& counter)
    {
        EXPECT_TRUE (waitForTheStartupsAnalysis());
        for (int round = 0; round < 20; ++round)
        {
            runMessageLoopUntil ([]
                                 { return false; },
                                 100);
            paintPendingAreas (*editor);
            if (counter.paints == 0)
                break;
            counter.paints = 0;
        }
    }

    // Searches for the text and paints its answer once the list's count says it is in.
    bool searchAndPaint (const juce::String& text, const std::function<bool (int count)>& answered)
    {
        filter().searchText = text;
        filter().sendChangeMessage();
        actions().getSearchActions().rerunSearch();
        const bool in = runMessageLoopUntil ([&]
                                             { return answered (list().getTotalSize()); });
        paintPendingAreas (*editor);
        return in;
    }

    // Every visible row holds a loaded item, never a "Pending" placeholder.
    bool visibleRowsLoaded()
    {
        auto& box = table().getListBox();
        const auto first = box.getViewport()->getViewPositionY() / box.getRowHeight();
        const auto last = juce::jmin (list().getTotalSize() - 1,
                                      (box.getViewport()->getViewPositionY() + box.getViewport()->getViewHeight()) / box.getRowHeight());
        for (int row = first; row <= last; ++row)
            if (list().getItem (row)->getListId() == AudioLibraryItem::placeholderId)
                return false;
        return true;
    }
};

TEST_F (SampleTable, ScrollingPagesThroughFiveThousandRowsInWindowsOfAThousand)
{
    openEditor();
    const auto rows = list().getTotalSize();
    ASSERT_GT (rows, 4000);
    EXPECT_EQ (table().getListBox().getRowHeight(), 28);
    EXPECT_TRUE (visibleRowsLoaded());

    for (int row = 0; row < rows; row += 137)
    {
        scrollToRow (row);
        EXPECT_TRUE (visibleRowsLoaded()) << row;
        EXPECT_EQ (list().getWindowRange().second, 1000);
    }
    scrollToRow (rows - 1);
    EXPECT_TRUE (visibleRowsLoaded());
    EXPECT_EQ (list().getWindowRange().first, rows - 1000);
    scrollToRow (0);
    EXPECT_TRUE (visibleRowsLoaded());
    EXPECT_EQ (list().getWindowRange().first, 0);
    // Outside the window the rows are placeholders.
    EXPECT_EQ (list().getItem (rows - 10)->getName(), "Pending");
    EXPECT_EQ (layout().firstVisibleRowInSampleList.get(), 0);
}

TEST_F (SampleTable, CtrlAndShiftClicksAndTheBoxBuildTheMultiSelection)
{
    openEditor();
    ASSERT_TRUE (waitForTheStartupsAnalysis());
    click (2, M::nameColumn);
    click (5, M::nameColumn, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (isMarked (2));
    EXPECT_TRUE (isMarked (5));
    EXPECT_EQ (selection().getNumSelected(), 2);

    // A plain click on the box of a marked row unmarks it.
    click (5, M::multiSelectColumn);
    EXPECT_FALSE (isMarked (5));
    EXPECT_EQ (model().getAnchorRow(), -1);

    // Shift over more than 1000 rows of a 5000-row result: one database range.
    click (10, M::multiSelectColumn);
    scrollToRow (1500);
    click (1510, M::nameColumn, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (selection().getNumSelected(), 1 + 1501);
    EXPECT_TRUE (isMarked (1200));
    EXPECT_TRUE (isMarked (1510));
    EXPECT_FALSE (isMarked (1511));
}

TEST_F (SampleTable, SelectAllMarksTheWholeResultAndASecondClickClearsIt)
{
    openEditor();
    auto& box = *table().getSelectAllButton();
    releaseMouse (box, { 10, 10 });
    EXPECT_EQ (selection().getNumSelected(), list().getTotalSize());
    EXPECT_TRUE (box.isAllSelected());
    flushMessages();
    EXPECT_EQ (box.getTooltip(), "Deselect all samples in list");
    releaseMouse (box, { 10, 10 });
    EXPECT_EQ (selection().getNumSelected(), 0);
    flushMessages();
    EXPECT_EQ (box.getTooltip(), "Select all samples in list");
}

TEST_F (SampleTable, APlainClickSelectsTheSampleThroughTheController)
{
    openEditor();
    click (3, M::nameColumn);
    EXPECT_EQ (list().getCurrentRow(), 3);
    EXPECT_EQ (actions().getModel().getSelectedItem(), list().getItem (3));
}

TEST_F (SampleTable, SortingWaitsForAnalysisOnFourColumnsOnly)
{
    openEditor();
    const auto setBusy = [this] (bool busy)
    {
        for (const auto& source : library->getSources())
        {
            const auto idle = source->getStatus() & ~SourceStatus::busyMask;
            library->setSourceStatus (source->getId(), busy ? idle | SourceStatus::Analysing : idle, false);
        }
    };
    setBusy (true);
    ASSERT_GT (library->countBusySources(), 0);

    auto* modals = dynamic_cast<Modals*> (editor->getServices().modals);
    ASSERT_NE (modals, nullptr);
    const std::pair<int, const char*> refused[] = {
        { M::bpmColumn, "Please wait until all libraries have completed analysis before ordering by BPM." },
        { M::keyColumn, "Please wait until all libraries have completed analysis before ordering by key." },
        { M::fileSizeColumn, "Please wait until all libraries have completed analysis before ordering by file size." },
        { M::dateAddedColumn, "Please wait until all libraries have completed analysis before ordering by date added." },
    };
    for (const auto& [column, text] : refused)
    {
        table().getListBox().getHeader().setSortColumnId (column, true);
        flushMessages();
        EXPECT_TRUE (modals->isShowing()) << column;
        EXPECT_EQ (modals->getTitleText(), "Unsupported operation");
        EXPECT_EQ (M::refusedSortText (column), text);
        EXPECT_EQ (filter().sortColumn.get(), M::nameColumn);
        EXPECT_EQ (table().getListBox().getHeader().getSortColumnId(), M::nameColumn);
        modals->hide();
    }

    table().getListBox().getHeader().setSortColumnId (M::lengthColumn, false);
    flushMessages();
    EXPECT_FALSE (modals->isShowing());
    EXPECT_EQ (filter().sortColumn.get(), M::lengthColumn);
    EXPECT_FALSE (filter().sortAscending.get());

    setBusy (false);
    ASSERT_EQ (library->countBusySources(), 0);
    table().getListBox().getHeader().setSortColumnId (M::bpmColumn, true);
    flushMessages();
    EXPECT_FALSE (modals->isShowing());
    EXPECT_EQ (filter().sortColumn.get(), M::bpmColumn);
    EXPECT_EQ (table().getListBox().getHeader().getSortColumnId(), M::bpmColumn);
}

TEST_F (SampleTable, TheColumnMenuTogglesColumnsAndTheLayoutShowsThem)
{
    openEditor();
    auto& toolbar = panel().getToolbar();
    auto& header = table().getListBox().getHeader();
    EXPECT_FALSE (header.isColumnVisible (M::lengthColumn));
    EXPECT_TRUE (header.isColumnVisible (M::typeColumn));

    juce::StringArray seen;
    bool litWhileOpen = false;
    toolbar.showMenu = [&] (juce::PopupMenu& menu, juce::Rectangle<int>)
    {
        litWhileOpen = toolbar.getColumnChoiceButton().getToggleState();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            seen.add (it.getItem().text);
        return 2004;
    };
    toolbar.showColumnMenu();
    flushMessages();
    EXPECT_TRUE (litWhileOpen);
    EXPECT_FALSE (toolbar.getColumnChoiceButton().getToggleState());
    EXPECT_TRUE (seen.contains ("Length"));
    EXPECT_EQ (layout().visibleColumns.get(), 240 | 256);
    EXPECT_TRUE (header.isColumnVisible (M::lengthColumn));

    // No optional column, then all of them: the fixed four always stay.
    for (const int bits : { 0, 0xffff })
    {
        layout().visibleColumns = bits;
        flushMessages();
        for (const auto& column : M::columns())
            EXPECT_EQ (header.isColumnVisible (column.id), ! M::isOptionalColumn (column.id) || bits != 0) << column.id;
    }
}

TEST_F (SampleTable, TheResultCountShowsShownAndTotalFiles)
{
    openEditor();
    auto& count = table().getResultCount();
    EXPECT_TRUE (count.isVisible());
    EXPECT_TRUE (count.getText().startsWith ("(" + TotalSamples::count (list().getTotalSize()) + "/"
                                             + TotalSamples::count (library->getTotalFileCount()) + " files"));
}

TEST_F (SampleTable, ATypedTempoIsStoredAndBadTextLeavesItAlone)
{
    openEditor();
    auto item = list().getItem (4);
    item->setLoop (true);
    const auto id = item->getListId();
    const auto stored = [this, id]
    { return queryText (getDatabaseFile(), "SELECT tempo FROM sample_meta WHERE id = " + std::to_string (id)); };

    BpmCell cell;
    cell.setSize (50, 28);
    cell.attachToActions (&actions());
    cell.setItem (item);

    const std::pair<const char*, double> cases[] = { { "140", 140.0 }, { "abc", 140.0 }, { "0", 140.0 }, { "-5", 140.0 }, { "1e999", 140.0 }, { "98.5", 98.5 }, { "20001", 20001.0 } };
    for (const auto& [text, expected] : cases)
    {
        cell.showEditor();
        cell.getEditor().setText (text);
        cell.commitEdit();
        EXPECT_FALSE (cell.isEditing());
        EXPECT_DOUBLE_EQ (item->getTempo(), expected) << text;
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return std::stod ("0" + stored()) == expected; }))
            << text << " stored " << stored();
        // Each confirmation selects the sample again.
        EXPECT_EQ (actions().getModel().getSelectedItem(), item);
    }
}

TEST_F (SampleTable, TheDownloadRingStopsWhenTheDownloadEnds)
{
    openEditor();
    auto item = list().getItem (1);
    StatusCell cell;
    cell.setItem (item);
    item->setDownloadStatus (DownloadStatus::downloading);
    item->setTotalBytes (1000);
    item->setBytesReceived (1000);
    cell.changeListenerCallback (item.get());
    EXPECT_TRUE (cell.isAnimating());
    EXPECT_FALSE (cell.getDownloadButton().isVisible());

    cell.advanceProgress();
    EXPECT_NEAR (cell.getDisplayedProgress(), 0.01f, 1e-6);
    // The ease towards 1 never lands on it exactly; the ring still stops.
    for (int i = 0; i < 2000 && cell.isAnimating(); ++i)
        cell.advanceProgress();
    EXPECT_FALSE (cell.isAnimating());

    // A download that ends before the ring arrives stops it too.
    item->setBytesReceived (10);
    cell.setItem (item);
    cell.changeListenerCallback (item.get());
    item->setDownloadStatus (DownloadStatus::downloaded);
    cell.changeListenerCallback (item.get());
    EXPECT_FALSE (cell.isAnimating());
    item->setDownloadStatus (DownloadStatus::local);
}

struct EmptyLibraryTable : SampleTable
{
    EmptyLibraryTable() { librarySize = 0; }
};

TEST_F (EmptyLibraryTable, AnEmptyLibraryAsksForALibraryAfterHalfASecond)
{
    openEditor();
    auto& view = table();
    EXPECT_FALSE (layout().showSampleInfo.get());
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return view.getEmptyLibraryLabel().isVisible(); },
                                      generousWaitMs));
    EXPECT_EQ (view.getEmptyLibraryLabel().getText(), "Add a library to\nsee your samples.");
    EXPECT_TRUE (view.getAddLibraryButton().isVisible());
    EXPECT_FALSE (view.getLoginButton().isVisible());
    EXPECT_FALSE (view.getNoResultsLabel().isVisible());
}

TEST_F (EmptyLibraryTable, ASearchTypedBeforeTheDelayKeepsTheEmptyLibraryMessageAway)
{
    openEditor();
    auto& view = table();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return view.getEmptyLibraryLabel().isVisible(); },
                                      generousWaitMs));
    view.getEmptyLibraryLabel().setVisible (false);
    view.getAddLibraryButton().setVisible (false);

    // The library's notice asks again; a search is typed before its half second is up.
    view.updateEmptyStates();
    filter().searchText = "kick";
    view.updateEmptyStates();
    EXPECT_TRUE (view.getNoResultsLabel().isVisible());
    EXPECT_FALSE (runMessageLoopUntil ([&]
                                       { return view.getEmptyLibraryLabel().isVisible(); },
                                       1500));
    EXPECT_TRUE (view.getNoResultsLabel().isVisible());
    filter().searchText = juce::String();
}

// A store pack is the only source, and it holds no audio.
struct EmptyStorePackTable : SampleTable
{
    EmptyStorePackTable()
    {
        shapeLibrary = [] (GeneratedLibrary& generatedLibrary)
        {
            for (const auto& source : std::vector<GeneratedLibrary::Source> (generatedLibrary.sources))
                if (source.id != GeneratedLibrary::packSourceId)
                    generatedLibrary.removeSource (source.id);
            generatedLibrary.removeFilesOf (GeneratedLibrary::packSourceId);
        };
    }
};

TEST_F (EmptyStorePackTable, OnlyAStorePackOffersTheLoginAndFilteringToTheEmptyPackSaysItHoldsNoAudio)
{
    openEditor();
    auto& view = table();
    auto pack = library->getSource (GeneratedLibrary::packSourceId);
    ASSERT_NE (pack, nullptr);
    ASSERT_TRUE (pack->isStorePack());
    ASSERT_EQ (pack->getFileCount(), 0);
    ASSERT_EQ (library->getSources().size(), 1u);
    pack->setProductId (9002);

    struct Step
    {
        const char* name;
        std::function<void()> act;
        bool emptyLibrary, emptyPack;
    };
    const Step steps[] = {
        { "nothing filtered", [] {}, true, false },
        { "filtered to the pack", [&]
          { actions().getProductActions().filterByPack (GeneratedLibrary::packSourceId); },
          false, true },
        { "the pack chip removed", [&]
          { actions().getSearchActions().removeSamplePackTag(); },
          true, false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        const auto settled = [&]
        {
            return view.getEmptyLibraryLabel().isVisible() == step.emptyLibrary
                   && view.getEmptyPackLabel().isVisible() == step.emptyPack;
        };
        ASSERT_TRUE (runMessageLoopUntil (settled, generousWaitMs));
        flushMessages();
        ASSERT_TRUE (settled());

        EXPECT_EQ (list().getTotalSize(), 0);
        // The login button belongs to the empty-library message only.
        EXPECT_EQ (view.getAddLibraryButton().isVisible(), step.emptyLibrary);
        EXPECT_EQ (view.getLoginButton().isVisible(), step.emptyLibrary);
        EXPECT_FALSE (view.getNoResultsLabel().isVisible());
        EXPECT_EQ (layout().showSampleInfo.get(), ! step.emptyLibrary);
        EXPECT_EQ (view.getListBox().getHeader().findColour (juce::TableHeaderComponent::textColourId),
                   view.findColour (VexaLookAndFeel::listBackgroundColourId));
        if (step.emptyPack)
        {
            EXPECT_EQ (view.getEmptyPackLabel().getText(), "This pack contains\nno audio samples.");
            EXPECT_EQ (view.getEmptyPackLabel().getBounds(), view.getLocalBounds());
        }
        // The message is drawn over the table in its grey.
        const auto area = editor->getLocalArea (&view, view.getLocalBounds());
        const auto ink = inkOf (editor->createComponentSnapshot (area, true, 1.0f));
        const auto grey = ink.find (LibraryTableView::emptyTextColour);
        EXPECT_GT (grey != ink.end() ? grey->second : 0, 200);
    }
}

// Where SQL alone answers and would take long (a large library before its
// search index is ready), a keystroke returns to the message loop at once:
// the table shows the rows it showed until the answer comes, then the
// answer's. The first page of a data load does the same.
TEST_F (SampleTable, AKeystrokeSqlAnswersSlowlyLeavesTheTableAsItWasUntilItsAnswerComes)
{
    openEditor();
    editor->setTopLeftPosition (0, 0);
    test::putOnDesktop (*editor, juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    auto& search = actions().getSearchService();
    search.setAnswerOffThreadFromFiles (1);
    // From here on no index answers: SQL does.
    dataService->getSearchIndex().stop();

    const int everything = list().getTotalSize();
    const auto firstName = list().getItem (0)->getName();
    actions().getSearchActions().setSearchText ("zzzz-nothing-matches");
    EXPECT_TRUE (search.isAnswerPending());

    // The window is drawn meanwhile, with the rows it showed.
    table().repaint();
    if (auto* peer = editor->getPeer())
        peer->performAnyPendingRepaintsNow();
    EXPECT_TRUE (search.isAnswerPending());
    EXPECT_EQ (list().getTotalSize(), everything);
    EXPECT_EQ (list().getItem (0)->getName(), firstName);
    EXPECT_FALSE (table().getNoResultsLabel().isVisible());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! search.isAnswerPending(); }));
    flushMessages();
    EXPECT_EQ (list().getTotalSize(), 0);
    EXPECT_TRUE (table().getNoResultsLabel().isVisible());

    actions().getModel().setSearchText ({});
    actions().loadData();
    EXPECT_TRUE (search.isAnswerPending());
    EXPECT_EQ (list().getTotalSize(), 0);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! search.isAnswerPending(); }));
    flushMessages();
    EXPECT_EQ (list().getTotalSize(), everything);
    EXPECT_EQ (list().getItem (0)->getName(), firstName);
    EXPECT_TRUE (visibleRowsLoaded());
    EXPECT_FALSE (table().getNoResultsLabel().isVisible());
    editor->removeFromDesktop();
}

TEST_F (SampleTable, ASearchWithoutResultsShowsTheSuggestions)
{
    openEditor();
    auto& view = table();
    EXPECT_FALSE (view.getNoResultsLabel().isVisible());
    actions().getSearchActions().setSearchText ("zzzz-nothing-matches");
    flushMessages();
    EXPECT_EQ (list().getTotalSize(), 0);
    EXPECT_TRUE (view.getNoResultsLabel().isVisible());
    EXPECT_TRUE (view.getNoResultsLabel().getText().contains (juce::CharPointer_UTF8 ("\xc2\xb7 Try removing tags.")));
    EXPECT_TRUE (layout().showSampleInfo.get());

    actions().getSearchActions().setSearchText ({});
    flushMessages();
    EXPECT_FALSE (view.getNoResultsLabel().isVisible());
}

// The Tags column is as wide as the widest chip row the result shows, and
// back at its default for a result that needs less; a search whose rows need
// the width it has leaves every column where it was, so no cell of the table
// is laid out again between the keystroke and the paint.
TEST_F (SampleTable, TheTagsColumnFollowsTheResultsRowsAndMovesOnlyWhenItsWidthChanges)
{
    struct ResizeCounter : juce::TableHeaderComponent::Listener
    {
        int resizes = 0;
        void tableColumnsChanged (juce::TableHeaderComponent*) override {}
        void tableColumnsResized (juce::TableHeaderComponent*) override { ++resizes; }
        void tableSortOrderChanged (juce::TableHeaderComponent*) override {}
    };

    openEditor();
    const auto widest = giveTagsLongNames();
    auto& header = table().getListBox().getHeader();
    ASSERT_GT (widest, M::defaultTagsWidth);

    ResizeCounter counter;
    header.addListener (&counter);
    filter().sendChangeMessage();
    actions().getSearchActions().rerunSearch();
    flushMessages();
    EXPECT_EQ (counter.resizes, 0);
    EXPECT_EQ (header.getColumnWidth (M::tagsColumn), widest);

    actions().getSearchActions().setSearchText ("zzzz-nothing-matches");
    flushMessages();
    EXPECT_EQ (header.getColumnWidth (M::tagsColumn), M::defaultTagsWidth);

    actions().getSearchActions().setSearchText ({});
    flushMessages();
    EXPECT_EQ (header.getColumnWidth (M::tagsColumn), widest);
    header.removeListener (&counter);
}

// A result that widens or narrows the Tags column has its rows laid out on the
// new columns in the turn it arrives in, before anything can draw the table:
// not in the header's later notice, which drew every row a second time.
TEST_F (SampleTable, ARowsCellsFollowTheColumnsInTheTurnTheirResultArrives)
{
    openEditor();
    const auto widest = giveTagsLongNames();
    auto& listBox = table().getListBox();
    auto& header = listBox.getHeader();
    ASSERT_GT (widest, M::defaultTagsWidth);
    const auto everything = list().getTotalSize();
    // A narrower result first; then everything again, which widens the column.
    actions().getSearchActions().setSearchText ("zzzz-nothing-matches");
    flushMessages();
    ASSERT_EQ (header.getColumnWidth (M::tagsColumn), M::defaultTagsWidth);

    // Looks at the first turn in which the new result is in the list.
    bool looked = false;
    int cellWidth = -1, columnWidth = -1;
    std::function<void()> look = [&]
    {
        if (list().getTotalSize() != everything)
        {
            juce::MessageManager::callAsync (look);
            return;
        }
        looked = true;
        columnWidth = header.getColumnWidth (M::tagsColumn);
        if (auto* cell = listBox.getCellComponent (M::tagsColumn, 0))
            cellWidth = cell->getWidth();
    };
    actions().getSearchActions().setSearchText ({});
    juce::MessageManager::callAsync (look);
    ASSERT_TRUE (runMessageLoopUntil ([&looked]
                                      { return looked; },
                                      generousWaitMs));
    flushMessages();
    ASSERT_EQ (columnWidth, widest);
    EXPECT_EQ (cellWidth, columnWidth) << "the rows were laid out on the columns only in a later turn";
    ASSERT_NE (listBox.getCellComponent (M::tagsColumn, 0), nullptr);
    EXPECT_EQ (listBox.getCellComponent (M::tagsColumn, 0)->getWidth(), header.getColumnWidth (M::tagsColumn));
}

// A column that widens or moves leaves every row showing the same sample: the
// framework refreshes each row's cells then, and the rows' tag chips are not
// made again; a new result does give them its samples' tags.
TEST_F (SampleTable, AColumnResizeKeepsTheRowsTagChipsAndANewResultRemakesThem)
{
    openEditor();
    ASSERT_TRUE (waitForTheStartupsAnalysis());
    auto& list = table().getListBox();
    const auto visibleRows = juce::jmin (8, actions().getSampleList().getTotalSize());
    ASSERT_GT (visibleRows, 0);
    const juce::String mark ("kept since the mark");
    // Marks every chip of the first rows; a chip made again for its tag loses the mark.
    const auto chipsOf = [&list, visibleRows]
    {
        std::vector<TagButton*> chips;
        for (int row = 0; row < visibleRows; ++row)
            if (auto* cell = dynamic_cast<TagButtonCollection*> (list.getCellComponent (M::tagsColumn, row)))
            {
                std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
                {
                    for (auto* child : c.getChildren())
                    {
                        if (auto* chip = dynamic_cast<TagButton*> (child))
                            chips.push_back (chip);
                        walk (*child);
                    }
                };
                walk (*cell);
            }
        return chips;
    };
    const auto markedChips = [&]
    {
        int marked = 0;
        for (auto* chip : chipsOf())
            marked += chip->getTooltip() == mark ? 1 : 0;
        return marked;
    };
    auto chips = chipsOf();
    ASSERT_FALSE (chips.empty()) << "the generated library's files have tags";
    for (auto* chip : chips)
        chip->setTooltip (mark);

    auto& header = list.getHeader();
    header.setColumnWidth (M::nameColumn, header.getColumnWidth (M::nameColumn) + 40);
    flushMessages();
    EXPECT_EQ (markedChips(), (int) chips.size()) << "a column resize made the rows' chips again";

    actions().getSearchActions().rerunSearch();
    flushMessages();
    EXPECT_EQ (markedChips(), 0) << "a new result left the chips of the last one";
}

// A keystroke whose answer shows the same rows in the same order, with the
// same looks, draws nothing of the table again; an answer with other rows
// draws them.
TEST_F (SampleTable, AnAnswerShowingTheSameRowsDrawsNothingOfTheTableAgain)
{
    openEditor();
    showOnDesktop (*editor);
    auto& view = table();
    // Over the rows, below the header (whose sort arrow an order shows).
    auto& box = view.getListBox();
    PaintCounter onTable;
    ASSERT_TRUE (coverAndSettle (onTable, view, view.getLocalArea (&box, box.getViewport()->getBounds()), *editor))
        << "the window was never drawn";
    ASSERT_GT (list().getTotalSize(), 100);
    // Whatever the opening left to draw is drawn first.
    drawWhatTheOpeningLeft (onTable);

    onTable.paints = 0;
    for (int i = 0; i < 3; ++i)
    {
        filter().sendChangeMessage();
        actions().getSearchActions().rerunSearch();
        paintPendingAreas (*editor);
    }
    EXPECT_EQ (onTable.paints, 0) << "the same rows were drawn again";

    // Another order shows other files in the same places.
    const auto firstShown = list().getItem (0);
    model().sortOrderChanged (M::nameColumn, false);
    flushMessages();
    ASSERT_NE (list().getItem (0), firstShown);
    paintPendingAreas (*editor);
    EXPECT_GT (onTable.paints, 0) << "other rows were not drawn";
    view.removeChildComponent (&onTable);
    editor->removeFromDesktop();
}

// A search whose answer has another count but the same rows on screen (the
// whole library, then the files of its first rows' word) draws no row again;
// the list's content growing or shrinking alone is not a change to draw.
TEST_F (SampleTable, AnAnswerWithAnotherCountButTheSameRowsOnScreenDrawsNoRow)
{
    openEditor();
    showOnDesktop (*editor);
    auto& view = table();
    auto& box = view.getListBox();
    // Over the rows, leaving out the scroll bar, whose thumb follows the count.
    auto* viewport = box.getViewport();
    const auto rows = view.getLocalArea (&box, viewport->getBounds().withWidth (viewport->getMaximumVisibleWidth()));
    PaintCounter onRows;
    ASSERT_TRUE (coverAndSettle (onRows, view, rows, *editor)) << "the window was never drawn";
    const auto wholeCount = list().getTotalSize();
    ASSERT_GT (wholeCount, 100);
    drawWhatTheOpeningLeft (onRows);

    const auto visibleRows = viewport->getViewHeight() / box.getRowHeight() + 1;
    std::vector<juce::String> shownBefore;
    for (int row = 0; row < visibleRows; ++row)
        shownBefore.push_back (list().getItem (row)->getName());
    const auto word = shownBefore.front().substring (0, 4);
    for (const auto& name : shownBefore)
        ASSERT_TRUE (name.startsWith (word)) << "the first rows do not share a word: " << name;

    onRows.paints = 0;
    ASSERT_TRUE (searchAndPaint (word, [&] (int count)
                                 { return count != wholeCount; }));
    std::vector<juce::String> shownAfter;
    for (int row = 0; row < visibleRows; ++row)
        shownAfter.push_back (list().getItem (row)->getName());
    ASSERT_EQ (shownAfter, shownBefore) << "the rows on screen changed; the case shows nothing";
    EXPECT_EQ (onRows.paints, 0) << "the same rows were drawn again for another count";

    // Back to the whole library: the same rows again, the count grows.
    ASSERT_TRUE (searchAndPaint ({}, [&] (int count)
                                 { return count == wholeCount; }));
    EXPECT_EQ (onRows.paints, 0) << "the same rows were drawn again for the whole library";

    // A search with other rows on screen draws them.
    ASSERT_TRUE (searchAndPaint ("Hat", [&] (int count)
                                 { return count != wholeCount; }));
    EXPECT_GT (onRows.paints, 0) << "other rows were not drawn";
    view.removeChildComponent (&onRows);
    editor->removeFromDesktop();
}

// A new page writes each pixel of the rows once: the window leaves the area
// uncleared under the opaque editor, and beneath the cells the rows' area is
// filled by one rectangle fill (the list's), not by the list, the rows and
// their cells over one another.
TEST_F (SampleTable, ANewPageFillsEachPixelOfTheRowsOnce)
{
    openEditor();
    editor->setSize (1400, 900);
    flushMessages();
    auto& box = table().getListBox();
    const auto firstShown = list().getItem (0);
    model().sortOrderChanged (M::nameColumn, false);
    flushMessages();
    ASSERT_NE (list().getItem (0), firstShown) << "the order showed no new page";
    EXPECT_TRUE (editor->isOpaque()) << "the window clears the page before the editor paints it";

    auto* viewport = box.getViewport();
    const auto rows = editor->getLocalArea (&box, viewport->getBounds()
                                                      .withWidth (viewport->getMaximumVisibleWidth())
                                                      .withHeight (viewport->getMaximumVisibleHeight()));
    ASSERT_GT (rows.getHeight(), 10 * LibraryTableView::rowHeight);
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    FillCounter counter (image);
    {
        juce::Graphics g (counter);
        g.reduceClipRegion (rows);
        editor->paintEntireComponent (g, true);
    }
    // Backgrounds are the fills a whole row high; the cells' marks (the
    // selection boxes' outlines) are content drawn over them.
    juce::int64 filled = 0;
    for (const auto& fill : counter.rectangleFills())
        if (fill.bounds.getHeight() >= LibraryTableView::rowHeight)
            filled += fill.pixels;
    EXPECT_EQ (filled, (juce::int64) rows.getWidth() * rows.getHeight())
        << "pixels of the rows filled by backgrounds, counted once per fill";
}

} // namespace vexa::test
