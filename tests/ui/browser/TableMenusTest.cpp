/*
 * Drives the menus, cells and toolbar buttons of the sample table inside a real editor and checks
 * what they do to the samples, the search filter and the layout. Menus are not put on screen: a
 * test assigns a showMenu hook, which may inspect the menu and returns the chosen id as the user
 * would. The same hook lets a test destroy a cell or give it another sample while its menu counts
 * as open. Such a cell must act on the sample that was clicked, or do nothing once it is gone.
 */
#include "state/AudioLibraryItem.h"
#include "state/HostState.h"
#include "state/LayoutState.h"
#include "state/TimestretcherState.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/SourceStatus.h"
#include "state/VexaModel.h"
#include "ui/kit/BpmCell.h"
#include "ui/browser/FavouritesToolbarButton.h"
#include "ui/support/Ink.h"
#include "ui/browser/LibraryTableView.h"
#include "ui/browser/ListNameLabel.h"
#include "ui/browser/LoopIndicator.h"
#include "ui/browser/RightPanelView.h"
#include "ui/browser/SampleListToolbar.h"
#include "ui/browser/StatusCell.h"
#include "ui/kit/TagButtonCollection.h"
#include "ui/support/EditorFixture.h"
#include "ui/support/MouseEvents.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vexa::test
{

using M = LibraryTableModel;

// Collects the ids in menu order, submenus included because the iterator is told to recurse.
// Entries with id 0, such as separators, can't be chosen and are left out. Comparing the whole
// vector therefore checks the order as well as the contents.
std::vector<int> idsOf (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            ids.push_back (it.getItem().itemID);
    return ids;
}

bool has (const std::vector<int>& ids, int id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

// The accessors look into the live editor, so a test calls openEditor() first. panel()
// dereferences its cast unchecked and relies on a child named RightPanelView being there.
struct TableMenus : EditorFixture
{
    RightPanelView& panel() { return *dynamic_cast<RightPanelView*> (childNamed ("RightPanelView")); }
    LibraryTableView& table() { return panel().getTable(); }
    SampleListModel& list() { return actions().getSampleList(); }

    // Builds an event to be handed straight to a handler, without going through the desktop. The
    // press and release share one position and time and the drag flag is false, so it reads as a
    // click. The component passed in is both the event's target and its origin.
    juce::MouseEvent event (juce::Component& on, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &on, &on, now, { 5.0f, 5.0f }, now, clicks, false);
    }
};

TEST_F (TableMenus, TheNameMenuOffersWhatTheSampleAllows)
{
    openEditor();
    auto item = list().getItem (0);
    ListNameLabel label (&actions());
    label.setItem (item);

    auto ids = idsOf (label.buildMenu());
    for (int id : { 1002, 20000, 19999, 20005, 1001, 1019, 1020 })
        EXPECT_TRUE (has (ids, id)) << id;
    // 1039 is the pack entry, which the store hooks test passes to handleMenuResult without
    // opening a menu.
    EXPECT_FALSE (has (ids, 1039));

    // Online only: nothing to show in a folder.
    item->setDownloadStatus (DownloadStatus::remote);
    EXPECT_FALSE (has (idsOf (label.buildMenu()), 1001));
    item->setDownloadStatus (DownloadStatus::local);

    // Choosing a key from the menu stores it; 19999 derives it again.
    label.handleMenuResult (item, 20000 + 7);
    // The id carries the key: 20007 - 20000 = 7.
    EXPECT_EQ (item->getKey(), 7);
}

TEST_F (TableMenus, KeyLoopAndTempoMenusActOnTheirRowsSample)
{
    openEditor();
    auto& model = *table().getModel();
    auto item = list().getItem (2);

    // Stands in for the key column's menu. Its ids start from 1000 where the name menu uses 20000,
    // so 1013 stores key 13.
    model.showMenu = [] (juce::PopupMenu& menu)
    {
        EXPECT_TRUE (has (idsOf (menu), 999));
        return 1000 + 13;
    };
    // The model itself handles clicks in the key column, so the row passed here must be the one
    // the item was taken from.
    model.cellClicked (2, M::keyColumn, event (table(), juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (item->getKey(), 13);

    LoopIndicator loop (&actions());
    loop.setItem (item);
    const bool wasLoop = item->isLoop();
    loop.showMenu = [] (juce::PopupMenu& menu)
    {
        // Comparing the whole vector also proves that the menu has no other entry.
        EXPECT_EQ (idsOf (menu), std::vector<int> { 1002 });
        return 1002;
    };
    loop.mouseUp (event (loop, juce::ModifierKeys::rightButtonModifier));
    EXPECT_NE (item->isLoop(), wasLoop);

    // A known tempo makes the result exact: choice 1006 doubles 100 to 200.
    item->setTempo (100.0);
    BpmCell bpm;
    bpm.attachToActions (&actions());
    bpm.setItem (item);
    bpm.showMenu = [] (juce::PopupMenu& menu)
    {
        EXPECT_EQ (idsOf (menu), (std::vector<int> { 1004, 1005, 1006, 1007 }));
        return 1006;
    };
    bpm.mouseUp (event (bpm, juce::ModifierKeys::rightButtonModifier));
    EXPECT_DOUBLE_EQ (item->getTempo(), 200.0);
}

TEST_F (TableMenus, TheTagsColumnShowsTheRowsTagsAsChipsThatToggleTheSearchTag)
{
    openEditor();
    auto& model = *table().getModel();

    // Looks for a row with at least two tags. Running off the end is caught by the assertion
    // below, before getItem is called with that row.
    int row = 0;
    while (row < list().getTotalSize() && list().getItem (row)->getTags().size() < 2)
        ++row;
    ASSERT_LT (row, list().getTotalSize());
    const auto item = list().getItem (row);

    // Passing no existing component makes the model create one, and the caller owns it, as in
    // JUCE's table contract.
    std::unique_ptr<juce::Component> cell (model.refreshComponentForCell (row, M::tagsColumn, false, nullptr));
    auto* chips = dynamic_cast<TagButtonCollection*> (cell.get());
    ASSERT_NE (chips, nullptr) << "the tags column is a chip row, not painted text";
    ASSERT_EQ (chips->getNumChips(), (int) item->getTags().size());
    for (int i = 0; i < chips->getNumChips(); ++i)
    {
        EXPECT_FALSE (chips->getChip (i)->isRemovable());
        EXPECT_EQ (chips->getChip (i)->getTooltip(), "This tag is associated with this sample");
    }

    // A left click puts the chip's tag into the search; the row's cell is reused for another row.
    const auto tag = chips->getChip (0)->getTag();
    // The second argument tells a left click (true) from one that opens the chip's menu (false).
    chips->getChip (0)->onClick (*chips->getChip (0), true);
    EXPECT_TRUE (actions().getModel().getSearchFilterState()->containsTag (tag));

    // release() gives the old cell to the model, which may return it or delete it and return a new
    // one. Keeping ownership here as well could free it twice.
    auto* reused = model.refreshComponentForCell (0, M::tagsColumn, false, cell.release());
    cell.reset (reused);
    EXPECT_NE (dynamic_cast<TagButtonCollection*> (reused), nullptr);
}

// A cell ended the way the table ends one whose row went, its memory filled
// with a pattern no live pointer holds: a cell that goes on using itself
// afterwards faults here rather than by chance.
template <typename Cell>
void endAndPoison (Cell* cell)
{
    // Runs the destructor but keeps the storage, so the pattern can be written into memory the
    // test still owns. The caller frees it with ::operator delete, since a plain delete would run
    // the destructor a second time.
    cell->~Cell();
    // sizeof uses the pointer's static type, so pass a pointer to the concrete class, not to a
    // base.
    std::memset (static_cast<void*> (cell), 0xa5, sizeof (Cell));
}

TEST_F (TableMenus, ACellTheTableDropsWhileItsMenuIsOpenTouchesNothingAfterwards)
{
    // A menu's loop lets other messages in, and one of them may refresh the
    // table, which drops the cell: the user's choice then finds no cell.
    openEditor();
    auto item = list().getItem (0);
    const bool wasLoop = item->isLoop();
    item->setTempo (100.0);
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    // What the menu does: ends the cell, then hands back the choice.
    const auto ending = [] (auto* cell, int chosen)
    {
        // The hooks differ in signature: the name label's takes a menu and a rectangle, the others
        // just a menu. The open parameter list fits both.
        return [cell, chosen] (auto&&...)
        {
            // This closure lives in the cell's own showMenu member and dies with the cell. The
            // choice must be copied to the stack first, because the captured value can't be read
            // once the cell has ended.
            const auto choice = chosen;
            endAndPoison (cell);
            return choice;
        };
    };

    auto* name = new ListNameLabel (&actions());
    name->setItem (item);
    name->onClick = [] (const juce::MouseEvent&) {};
    name->showMenu = ending (name, ListNameLabel::toggleLoopId);
    // The name label gets a left click that comes from its More options button, while the other
    // cells here open their menus on a right click.
    name->mouseUp (event (name->getMoreOptionsButton(), left));
    ::operator delete (static_cast<void*> (name));

    auto* loop = new LoopIndicator (&actions());
    loop->setItem (item);
    loop->showMenu = ending (loop, LoopIndicator::toggleLoopId);
    loop->mouseUp (event (*loop, right));
    ::operator delete (static_cast<void*> (loop));
    EXPECT_EQ (item->isLoop(), wasLoop);

    auto* bpm = new BpmCell();
    bpm->attachToActions (&actions());
    bpm->setItem (item);
    bpm->showMenu = ending (bpm, BpmCell::doubleItemId);
    bpm->mouseUp (event (*bpm, right));
    ::operator delete (static_cast<void*> (bpm));
    // Had the choice still been applied, the tempo would now be 200.
    EXPECT_DOUBLE_EQ (item->getTempo(), 100.0);

    // Puts the sample into the state in which cancelling has a meaning, before the cell is given
    // the item.
    item->setDownloadStatus (DownloadStatus::downloading);
    bool cancelled = false;
    auto* status = new StatusCell();
    status->setItem (item);
    // The flag lives on the test's stack, not in the cell, so it can still be read after the cell
    // has gone.
    status->onCancelDownload = [&cancelled] (const StatusCell::ItemPtr&) { cancelled = true; };
    status->showMenu = ending (status, StatusCell::cancelDownloadId);
    status->mouseUp (event (*status, right));
    ::operator delete (static_cast<void*> (status));
    EXPECT_FALSE (cancelled);
    item->setDownloadStatus (DownloadStatus::local);
}

TEST_F (TableMenus, TheFavouritesButtonClosedWhileItsMenuIsOpenClearsNothing)
{
    openEditor();
    // Without at least one favourite, clearing would change nothing and the test would pass for
    // the wrong reason.
    favourites->add (list().getItem (0)->getSampleId(), false);
    const auto chosen = favourites->size();
    ASSERT_GT (chosen, 0);

    auto* button = new FavouritesToolbarButton();
    ActionComponent::setActionsAndInit (*button, &actions());
    button->showMenu = [button] (juce::PopupMenu&)
    {
        endAndPoison (button);
        // The id is a class constant, not a capture, so nothing is read from the closure that
        // ended with the button.
        return (int) FavouritesToolbarButton::clearFavouritesId;
    };
    button->mouseUp (event (*button, juce::ModifierKeys::rightButtonModifier));
    ::operator delete (static_cast<void*> (button));
    EXPECT_EQ (favourites->size(), chosen);
}

TEST_F (TableMenus, ACellGivenAnotherSampleWhileItsMenuIsOpenActsOnTheOneClicked)
{
    // A refresh while the menu is open reuses the cell for another row.
    openEditor();
    auto clicked = list().getItem (0);
    auto other = list().getItem (1);
    // Two distinct samples are needed, or the checks on the clicked one and the other would
    // contradict each other.
    ASSERT_NE (clicked, other);
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;

    {
        const bool clickedWasLoop = clicked->isLoop(), otherWasLoop = other->isLoop();
        ListNameLabel name (&actions());
        name.setItem (clicked);
        name.onClick = [] (const juce::MouseEvent&) {};
        // Swaps the sample before handing back the choice. To pass, the cell has to hold on to the
        // clicked item from before the menu opens instead of reading its current item afterwards.
        name.showMenu = [&] (juce::PopupMenu&, juce::Rectangle<int>)
        {
            name.setItem (other);
            return ListNameLabel::toggleLoopId;
        };
        name.mouseUp (event (name.getMoreOptionsButton(), left));
        EXPECT_NE (clicked->isLoop(), clickedWasLoop);
        EXPECT_EQ (other->isLoop(), otherWasLoop);
    }
    {
        const bool clickedWasLoop = clicked->isLoop(), otherWasLoop = other->isLoop();
        LoopIndicator loop (&actions());
        loop.setItem (clicked);
        loop.showMenu = [&] (juce::PopupMenu&)
        {
            loop.setItem (other);
            return LoopIndicator::toggleLoopId;
        };
        loop.mouseUp (event (loop, right));
        EXPECT_NE (clicked->isLoop(), clickedWasLoop);
        EXPECT_EQ (other->isLoop(), otherWasLoop);
    }
    {
        // The tempos differ so that a mix-up shows in the numbers: the clicked sample must go from
        // 100 to 200, and the other must stay at 90 and not become 180.
        clicked->setTempo (100.0);
        other->setTempo (90.0);
        BpmCell bpm;
        bpm.attachToActions (&actions());
        bpm.setItem (clicked);
        bpm.showMenu = [&] (juce::PopupMenu&)
        {
            bpm.setItem (other);
            return BpmCell::doubleItemId;
        };
        bpm.mouseUp (event (bpm, right));
        EXPECT_DOUBLE_EQ (clicked->getTempo(), 200.0);
        EXPECT_DOUBLE_EQ (other->getTempo(), 90.0);
    }

    // A chip of the tags column, given another row's tags while its menu is open.
    auto& model = *table().getModel();
    int tagged = 0;
    while (tagged < list().getTotalSize() && list().getItem (tagged)->getTags().empty())
        ++tagged;
    std::unique_ptr<juce::Component> cell (model.refreshComponentForCell (tagged, M::tagsColumn, false, nullptr));
    auto* chips = dynamic_cast<TagButtonCollection*> (cell.get());
    ASSERT_NE (chips, nullptr);
    // Keeps the tag itself, since the chip may show another tag or be gone after the refresh.
    const auto chipTag = chips->getChip (0)->getTag();
    // A row whose first chip shows another tag.
    const auto firstChipOf = [&] (int row) -> TagNode::Ptr
    {
        // A scratch cell is built for each row asked about, so the search leaves the cell under
        // test alone. The tag is returned instead of the chip because the chip dies with the
        // scratch cell.
        std::unique_ptr<juce::Component> scratch (model.refreshComponentForCell (row, M::tagsColumn, false, nullptr));
        auto* rowChips = dynamic_cast<TagButtonCollection*> (scratch.get());
        return rowChips != nullptr && rowChips->getNumChips() > 0 ? rowChips->getChip (0)->getTag() : nullptr;
    };
    // The rows before tagged were passed over for having no tags, so the search can start just
    // after it.
    int otherTagged = tagged + 1;
    while (otherTagged < list().getTotalSize() && (firstChipOf (otherTagged) == nullptr || firstChipOf (otherTagged) == chipTag))
        ++otherTagged;
    ASSERT_LT (otherTagged, list().getTotalSize());
    model.showMenu = [&] (juce::PopupMenu&)
    {
        // Reuses the very cell whose chip is still inside its onClick call further up the stack.
        // Ownership passes through the model and back, as in the table's own refresh.
        auto* reused = model.refreshComponentForCell (otherTagged, M::tagsColumn, false, cell.release());
        cell.reset (reused);
        return M::addTagId;
    };
    auto& search = *actions().getModel().getSearchFilterState();
    // The tag must be absent beforehand, or finding it later would not prove that the menu added
    // it.
    ASSERT_FALSE (search.containsTag (chipTag));
    chips->getChip (0)->onClick (*chips->getChip (0), false);
    EXPECT_TRUE (search.containsTag (chipTag));
    // The refresh may have replaced the component, so the old chips pointer must not be used here;
    // the new one is fetched from its owner.
    const auto reusedChips = dynamic_cast<TagButtonCollection*> (cell.get());
    ASSERT_NE (reusedChips, nullptr);
    EXPECT_FALSE (search.containsTag (reusedChips->getChip (0)->getTag()));
}

TEST_F (TableMenus, TheStoreHooksOfTheTableReachTheProductActions)
{
    openEditor();
    EXPECT_NE (table().onDownloadItem, nullptr);
    EXPECT_NE (table().onCancelDownload, nullptr);

    // "Filter by sample's pack" shows the information of the row's pack.
    auto& model = *table().getModel();
    const auto source = library->getSource (list().getItem (0)->getSourceId());
    ASSERT_NE (source, nullptr);
    std::unique_ptr<juce::Component> cell (model.refreshComponentForCell (0, M::nameColumn, false, nullptr));
    auto* label = dynamic_cast<ListNameLabel*> (cell.get());
    ASSERT_NE (label, nullptr);
    auto& layout = *actions().getModel().getLayoutState();
    // Starts from false so that the true below can come from the menu choice alone.
    layout.showProductInfo = false;
    label->handleMenuResult (list().getItem (0), 1039);
    EXPECT_TRUE (layout.showProductInfo.get());
    EXPECT_EQ (layout.selectedProductId.get(), source->getProductId());
}

TEST_F (TableMenus, TheCurrentDownloadsButtonOpensAndClosesTheDownloadsWindow)
{
    openEditor();
    editor->setVisible (true);
    auto& layout = *actions().getModel().getLayoutState();
    // Goes by the window's name among the top-level windows of the process. Visibility is tested
    // too, since a window that is merely hidden would still be listed.
    const auto downloadsWindowShows = []
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == "Downloads" && window->isVisible())
                return true;
        return false;
    };

    // triggerClick posts a message instead of calling the handler at once, so the message loop has
    // to run before the window can appear.
    panel().getToolbar().getCurrentDownloadsButton().triggerClick();
    test::runMessageLoopUntil (downloadsWindowShows, test::generousWaitMs);
    // The wait's outcome is not looked at, so the state is checked again here; a timeout shows up
    // as a failure of this line.
    EXPECT_TRUE (downloadsWindowShows());
    EXPECT_TRUE (layout.showCurrentDownloadsWindow.get());

    panel().getToolbar().getCurrentDownloadsButton().triggerClick();
    test::runMessageLoopUntil ([&] { return ! downloadsWindowShows(); }, test::generousWaitMs);
    EXPECT_FALSE (downloadsWindowShows());
    EXPECT_FALSE (layout.showCurrentDownloadsWindow.get());
}

TEST_F (TableMenus, TempoCellsShowLoopsRoundedAndOneShotsAsPlaybackSpeed)
{
    openEditor();
    auto item = list().getItem (3);
    BpmCell bpm;
    bpm.attachToActions (&actions());
    bpm.setItem (item);
    auto& stretch = *actions().getModel().getTimestretcherState();
    auto& host = *actions().getModel().getHostState();
    // One-shots are shown relative to the host's tempo, so it is fixed at a round value.
    host.tempo = 120.0;

    item->setLoop (true);
    // A loop's tempo is rounded to a whole number: 0.4 becomes 0 and is shown as empty text, while
    // 127.5 below becomes 128. The cell is not given the item again, so the text has to follow the
    // item's current values.
    item->setTempo (0.4);
    EXPECT_EQ (bpm.getDisplayText(), "");
    item->setTempo (127.5);
    EXPECT_EQ (bpm.getDisplayText(), "128");
    item->setLoop (false);
    // As a one-shot, the speed is the host's tempo over the sample's: 120 / 60 = 2.00. With
    // stretching off there is no speed to show and a dash takes its place.
    item->setTempo (60.0);
    stretch.stretchEnabled = true;
    EXPECT_EQ (bpm.getDisplayText(), juce::String (juce::CharPointer_UTF8 ("2.00\xc3\x97")));
    stretch.stretchEnabled = false;
    EXPECT_EQ (bpm.getDisplayText(), "-");
}

TEST_F (TableMenus, NamesOfAnyLengthAndScriptPaintWithoutFault)
{
    openEditor();
    auto item = list().getItem (0);
    ListNameLabel label (&actions());
    label.setBounds (0, 0, 200, 28);
    label.setItem (item);
    // The first name is far wider than the 200 pixel label. The others go through CharPointer_UTF8
    // because JUCE's plain char constructor expects ASCII.
    const juce::String names[] = { juce::String::repeatedString ("x", 500),
                                   juce::String (juce::CharPointer_UTF8 ("kick \xf0\x9f\xa5\x81 \xf0\x9f\x94\xa5.wav")),
                                   juce::String (juce::CharPointer_UTF8 ("\xd7\xaa\xd7\x95\xd7\xa3 \xd8\xb7\xd8\xa8\xd9\x84.wav")) };
    for (const auto& name : names)
    {
        auto other = std::make_shared<AudioLibraryItem> (*favourites, 1, name);
        label.setItem (other);
        // The snapshot runs the paint code without a screen. Getting through it is the real check;
        // the width merely confirms that an image came back.
        const auto image = label.createComponentSnapshot (label.getLocalBounds());
        EXPECT_EQ (image.getWidth(), 200);
    }
}

TEST_F (TableMenus, TheToolbarEnablesWhatTheLibraryAllows)
{
    openEditor();
    auto& toolbar = panel().getToolbar();
    EXPECT_TRUE (toolbar.getRandomButton().isEnabled());
    EXPECT_TRUE (toolbar.getRecentFilesButton().isEnabled());

    // Adds the scanning flag to whatever status a source already has, so its other bits survive.
    for (const auto& source : library->getSources())
        library->setSourceStatus (source->getId(), source->getStatus() | SourceStatus::Scanning, false);
    // Calls the listener directly, as a change message would otherwise arrive later through the
    // message loop.
    toolbar.changeListenerCallback (&library.get());
    EXPECT_FALSE (toolbar.getHideDuplicatesButton().isEnabled());
    // busyMask covers the scanning flag, so clearing it undoes the loop above.
    for (const auto& source : library->getSources())
        library->setSourceStatus (source->getId(), source->getStatus() & ~SourceStatus::busyMask, false);
    toolbar.changeListenerCallback (&library.get());
    EXPECT_TRUE (toolbar.getHideDuplicatesButton().isEnabled());

    // Ctrl on random with fewer than two choices behind it does nothing.
    const auto before = list().getCurrentRow();
    toolbar.randomClicked (true);
    EXPECT_EQ (list().getCurrentRow(), before);
    // Three picks give the history enough entries to step back through.
    toolbar.randomClicked (false);
    toolbar.randomClicked (false);
    toolbar.randomClicked (false);
    // Copied before the step back, so the expected row doesn't depend on what that click does to
    // the history.
    const auto history = list().getRandomHistory();
    ASSERT_GE (history.size(), 3u);
    toolbar.randomClicked (true);
    // The last entry is the current row, so one step back is the second to last: with three
    // entries, index 1.
    EXPECT_EQ (list().getCurrentRow(), history[history.size() - 2]);
}

TEST_F (TableMenus, TheFavouritesButtonCountsAndOffersToClear)
{
    openEditor();
    FavouritesToolbarButton button;
    ActionComponent::setActionsAndInit (button, &actions());
    auto& filter = *actions().getModel().getSearchFilterState();

    filter.anyFavouritesInLibrary = false;
    filter.favouriteCount = 0;
    // The test sets the filter's fields by hand and then notifies the button itself, which makes
    // it take over the new state at once.
    button.changeListenerCallback (&filter);
    EXPECT_FALSE (button.getButton().isEnabled());
    EXPECT_EQ (button.getTooltip(), "No favorite samples chosen yet");

    bool offered = false;
    button.showMenu = [&offered] (juce::PopupMenu& menu)
    {
        offered = idsOf (menu) == std::vector<int> { 1013 };
        // 0 means that the menu was dismissed without a choice.
        return 0;
    };
    // The menu is offered even while the inner button is disabled, because the event goes to the
    // surrounding component.
    releaseMouse (button, { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (offered);

    filter.anyFavouritesInLibrary = true;
    filter.favouriteCount = 1000;
    button.changeListenerCallback (&filter);
    EXPECT_TRUE (button.getButton().isEnabled());
    // The full number is kept here; shortening to 1k+ belongs to countText.
    EXPECT_EQ (button.getFavouriteCount(), 1000);
    EXPECT_EQ (button.getButton().getTooltip(), "Show favorite samples");

    const bool before = filter.onlyShowFavouriteSounds.get();
    releaseMouse (button, { 5, 5 });
    EXPECT_NE (filter.onlyShowFavouriteSounds.get(), before);

    // While the filter is on the heart is filled: far more of it inked than its outline.
    button.setBounds (0, 0, 40, 20);
    // Adds up the pixels of every colour reported, so the comparison depends on the inked area and
    // not on which colours the two states use.
    const auto inked = [&button]
    {
        int count = 0;
        for (const auto& [colour, pixels] : inkOf (snapshotOf (button.getButton())))
            count += pixels;
        return count;
    };
    filter.onlyShowFavouriteSounds = false;
    button.changeListenerCallback (&filter);
    const auto outline = inked();
    filter.onlyShowFavouriteSounds = true;
    button.changeListenerCallback (&filter);
    // Asks for more than one and a half times the outline: 100 inked pixels would need at least
    // 151 when filled.
    EXPECT_GT (inked(), outline * 3 / 2) << "outline " << outline;
}

} // namespace vexa::test
