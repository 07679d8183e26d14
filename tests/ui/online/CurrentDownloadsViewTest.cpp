/*
 * Runs the downloads window against real transfers. The fixture builds a library source, a
 * ProductDownloadService pointed at a StoreTestServer, and a ProductActions through which the
 * window and its view are reached. Tests queue samples or archives, run the message loop until the
 * rows show the wanted state, then act through menus, buttons or the window. Stalled replies hold
 * transfers in their running state until releaseStalls, which keeps the counts steady. Rows are
 * replaced when the scheduler reports a change, so a row reference must not be kept across a wait.
 * Two further tests check row texts and the pause button without the fixture.
 */
#include "controller/AppActions.h"
#include "controller/CurrentDownloadsDocumentWindow.h"
#include "controller/DownloadFolderDialogs.h"
#include "controller/DownloadLocation.h"
#include "controller/ProductActions.h"
#include "online/PackSourceBuilder.h"
#include "online/ProductDownloadService.h"
#include "online/ProductLists.h"
#include "online/RankedMutex.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/FileSource.h"
#include "state/LayoutState.h"
#include "state/SettingsState.h"
#include "state/SharedUserAccountState.h"
#include "state/SourceStatus.h"
#include "state/VexaModel.h"
#include "support/LibraryStorageFixture.h"
#include "support/RecordingEditorServices.h"
#include "support/StoreActionsParts.h"
#include "support/StoreTestServer.h"
#include "ui/online/CurrentDownloadsView.h"
#include "ui/editor/EditorWindowPages.h"
#include "ui/kit/Modals.h"
#include "ui/support/Ink.h"
#include "ui/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace vexa::test
{

namespace
{
    constexpr juce::int64 productId = 77;
    constexpr int waitMs = 20000;

    // Answers the location question at once with true, without calling the check it is passed, so
    // no dialog can hold up a test. The missing-folder notices are dropped.
    struct NoQuestions : DownloadFolderDialogs
    {
        void askForDownloadLocation (std::function<bool()>, std::function<void (bool)> onClose) override { onClose (true); }
        void showMissingDownloadFolder (const juce::String&, std::function<bool()>) override {}
        void setMissingDownloadFolderMessage (const juce::String&) override {}
    };
} // namespace

// The downloads window of real store actions over the real scheduler, which
// fetches from a local server that stalls or fails as each test asks; the
// editor is a plain component lending the editor's real window pages.
struct CurrentDownloadsViewTest : LibraryStorageFixture,
                                  ProductActions::Controller
{
    // The base fixture comes first, because temp and library are used from here on. The source
    // gets its product id and store-pack bit before the scheduler is made, so the scheduler never
    // meets a half-prepared source.
    void SetUp() override
    {
        LibraryStorageFixture::SetUp();
        // Emptied before the scheduler exists, so no file left there by an earlier test can affect
        // a transfer.
        ProductDownloadService::getDownloadsFolder().deleteRecursively();
        packRoot = (temp / "Packs").getChildFile ("Deep House");
        packRoot.createDirectory();
        sourceId = addLibrary (packRoot);
        auto source = library->getSource (sourceId);
        source->setProductId (productId);
        source->setStatusBits (SourceStatus::StorePack, true);

        // The order follows the dependencies: the scheduler is given the library and the log, and
        // the store is given the services that parts builds around the scheduler. TearDown resets
        // the store before the scheduler for the same reason.
        scheduler = std::make_unique<ProductDownloadService> (ProductDownloadService::Services { *library, service, *log });
        // An archive's address is this base plus its name, so "one.zip" is asked for as
        // /zips/one.zip, the path under which the tests register their replies.
        scheduler->setArchiveBaseUrl (server.baseUrl() + "/zips/");
        scheduler->setContentDownloadFolder (temp / "Packs");
        parts = std::make_unique<StoreActionsParts> (service, *library, *settings, *log, question);
        store = std::make_unique<ProductActions> (*this, parts->servicesFor (*scheduler, *account, *library, app.getModel(), nullptr, *log));

        // The editor's right edge is 500 + 300 = 800, from which the window tests get their
        // expected x of 801.
        editor.setBounds (500, 120, 300, 200);
        lent.get().windows = &pages;
    }

    void TearDown() override
    {
        // An open menu could still answer into the view, so menus go first, then the store, then
        // the scheduler it uses. Where a test has not released its stalls, the scheduler is
        // destroyed with transfers still hanging and has to end them itself; the server lets go of
        // them afterwards.
        juce::PopupMenu::dismissAllActiveMenus();
        store.reset();
        scheduler.reset();
        server.releaseStalls();
        // Read after the scheduler is gone, so locks taken during its shutdown are counted too.
        EXPECT_EQ (RankedMutex::getOrderBreaches(), 0);
        LibraryStorageFixture::TearDown();
    }

    // The controller's part.
    void rerunProductSearch (bool) override {}
    ProductActions::ItemPtr selectCachedItem (int) override { return nullptr; }
    // Reports true without running the job, so nothing the job would have done can be expected in
    // a test.
    bool runProductJob (const juce::String&, std::function<void (ThreadWithModal&)>) override { return true; }
    void refreshAllInstances() override {}
    void productDataArrived() override {}
    void showDownloadsWindow() override {}
    void feedDownloadAllQueue() override
    {
        // The scheduler deals in file ids and asks back for the items; itemOf finds those that
        // addSample made and gives nullptr for an unknown id.
        scheduler->processDownloadingAllSamples ([this] (int fileId)
                                                 { return itemOf (fileId); });
    }
    LayoutState* getLayoutState() override { return app.getModel().getLayoutState(); }
    // Evaluated at every call, so a test can take the editor away by clearing editorOpen.
    EditorServices* getEditorServices() override { return editorOpen ? &lent.get() : nullptr; }

    ProductDownloadService::ItemPtr itemOf (int fileId)
    {
        for (auto& item : items)
            if (item->getListId() == fileId)
                return item;
        return nullptr;
    }

    // Sets up one remote sample in three places that must agree: the library entry, the server's
    // reply under /s/ plus the name, and the list item whose link leads to that reply. The item
    // carries the id the library gave and is kept in items, where itemOf looks it up. Nothing is
    // downloaded until a test asks the scheduler.
    ProductDownloadService::ItemPtr addSample (const juce::String& name, StoreTestServer::Fault fault)
    {
        const auto file = packRoot.getChildFile (name);
        const auto id = addFile (sourceId, file, DownloadStatus::remote);
        server.setReply ("/s/" + name.toStdString(), "data", fault);
        auto item = std::make_shared<AudioLibraryItem> (*favourites, id, name, file, sourceId, 4, 0,
                                                        server.baseUrl() + "/s/" + name, juce::String());
        item->setDownloadStatus (DownloadStatus::remote);
        items.push_back (item);
        return item;
    }

    LayoutState& layout() { return *app.getModel().getLayoutState(); }

    // Opens the window and returns its view.
    CurrentDownloadsView& openWindow()
    {
        // The call flips the window's state, so on an open window it would close it; hence the
        // look at the flag first.
        if (! layout().showCurrentDownloadsWindow.get())
            store->toggleCurrentDownloadsWindow (true);
        auto* view = dynamic_cast<CurrentDownloadsView*> (store->getCurrentDownloadsView());
        EXPECT_NE (view, nullptr);
        return *view;
    }

    juce::StringArray rowTexts (CurrentDownloadsView& view)
    {
        juce::StringArray texts;
        // Built from the task's present state and the present pause flag, not from what the row
        // last painted, so these texts can run ahead of the rows' own progress display.
        for (auto& row : view.getRows())
            texts.add (DownloadExtractRow::textFor (*row->getTask(), scheduler->isPaused()));
        return texts;
    }

    // Rows are rebuilt by messages, so the wait has to run the message loop; a plain sleep on this
    // thread would never see them change.
    bool waitFor (const std::function<bool()>& condition) { return runMessageLoopUntil (condition, waitMs); }

    // Fields are destroyed in reverse order, so the server, declared first, outlives the scheduler
    // and the store that use it.
    StoreTestServer server;
    juce::SharedResourcePointer<SettingsState> settings;
    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<SharedUserAccountState> account;
    juce::SharedResourcePointer<FavouritesModel> favourites;
    NoQuestions question;
    // The order of the next fields matters: modals takes app's address, pages takes both, and lent
    // takes the editor's.
    AppActions app { nullptr };
    Modals modals { &app };
    EditorWindowPages pages { modals, &app };
    juce::Component editor;
    RecordingEditorServices lent { &editor };
    bool editorOpen = true;
    std::unique_ptr<ProductDownloadService> scheduler;
    std::unique_ptr<StoreActionsParts> parts;
    std::unique_ptr<ProductActions> store;
    std::vector<ProductDownloadService::ItemPtr> items;
    juce::File packRoot;
    int sourceId = -1;
};

TEST (DownloadExtractRow, EachStateHasItsTextColourAndMenu)
{
    struct Case
    {
        DownloadTaskState state;
        const char* text;
        juce::uint32 colour;
        const char* menu;
    };
    // The name goes into each sentence as it stands, at the front or the end depending on the
    // state. An empty menu text marks a state that offers no menu item.
    const Case cases[] = {
        { sampleQueued, "Queued download: a.wav", 0xff999999, "Cancel download" },
        { sampleDownloading, "Downloading: a.wav", 0xff999999, "Cancel download" },
        { archiveQueued, "Queued download: a.wav", 0xff999999, "Cancel download" },
        { archiveDownloading, "Downloading: a.wav", 0xff999999, "Cancel download" },
        { expansionQueued, "Queued extract: a.wav", 0xff999999, "Cancel extraction" },
        { expanding, "Extracting: a.wav", 0xff999999, "Cancel extraction" },
        { downloadAllRow, "a.wav samples in download queue", 0xff999999, "Cancel all downloads" },
        { taskFinished, "a.wav finished", 0xff999999, "" },
        { taskError, "Error downloading a.wav", 0xffff4203, "Clear" },
        { noTaskState, "", 0xff999999, "" },
    };

    for (const auto& c : cases)
    {
        CurrentTask task (1, 2, "a.wav");
        task.state = c.state;
        EXPECT_EQ (DownloadExtractRow::textFor (task, false), c.text) << c.state;
        EXPECT_EQ (DownloadExtractRow::colourFor (c.state).getARGB(), c.colour) << c.state;
        EXPECT_EQ (DownloadExtractRow::menuItemFor (c.state), c.menu) << c.state;
    }

    // In the download-all row the task's name carries the number of samples, so "12" becomes the
    // start of the sentence, and the pause flag adds the suffix.
    CurrentTask all (0, 0, "12");
    all.state = downloadAllRow;
    EXPECT_EQ (DownloadExtractRow::textFor (all, true), "12 samples in download queue (paused)");
}

TEST (PauseResumeButton, DrawsAPauseSignOrThePlayTriangle)
{
    PauseResumeButton button;
    button.setSize (10, 12);
    // The text names what a click would do, not the present state: a button that is not paused
    // reads "Pause".
    EXPECT_EQ (button.getButtonText(), "Pause");

    // The gap between the two bars is empty; the triangle fills it.
    const auto middle = [&]
    { return snapshotOf (button).getPixelAt (5, 6).getAlpha(); };
    EXPECT_EQ (middle(), 0);
    // Column 1 falls in the left bar, so together with the empty middle this tells two bars from
    // one filled shape.
    EXPECT_EQ (snapshotOf (button).getPixelAt (1, 6).getARGB(), 0xffffffffu);

    button.setPaused (true);
    EXPECT_EQ (button.getButtonText(), "Resume");
    EXPECT_EQ (middle(), 0xff);
    // Flips the flag set by setPaused, so the gap between the bars must be back.
    button.togglePaused();
    EXPECT_FALSE (button.isPaused());
    EXPECT_EQ (middle(), 0);
}

TEST_F (CurrentDownloadsViewTest, RowsFollowRealTransfersInTheirStatesAndTheirMenusAct)
{
    auto& view = openWindow();
    EXPECT_TRUE (view.getRows().empty()) << "no task: only the heading";
    EXPECT_EQ (view.getContent().getHeight(), 0);
    EXPECT_EQ (view.getHeader().getTitle(), "DOWNLOADS");

    // One sample fails three times; then six run (stalled) and a seventh waits.
    scheduler->downloadSample (addSample ("bad.wav", StoreTestServer::Fault::status404), productId);
    // The failure has to be final before the stalled samples are queued; otherwise they would
    // compete with its retries for the sample slots and the counts below would depend on timing.
    ASSERT_TRUE (waitFor ([&]
                          { return rowTexts (view).contains ("Error downloading bad.wav"); }));
    for (int i = 0; i < 7; ++i)
        scheduler->downloadSample (addSample ("s" + juce::String (i) + ".wav", StoreTestServer::Fault::stall), productId);
    // One archive runs (stalled), a second waits.
    server.setReply ("/zips/one.zip", "zip", StoreTestServer::Fault::stall);
    server.setReply ("/zips/two.zip", "zip", StoreTestServer::Fault::stall);
    scheduler->downloadPackZip (productId, "one.zip");
    scheduler->downloadPackZip (productId, "two.zip");

    // Counts by prefix: "Downloading: s" takes in the samples s0 to s6 but not the archives, whose
    // names begin with o and t, while "Downloading: " takes in both.
    const auto count = [&] (const juce::String& start)
    {
        int n = 0;
        for (const auto& text : rowTexts (view))
            n += text.startsWith (start) ? 1 : 0;
        return n;
    };
    const auto showingProgress = [&]
    {
        int n = 0;
        for (const auto& row : view.getRows())
            n += row->isShowingProgress() ? 1 : 0;
        return n;
    };
    // Which of a kind starts first depends on when the scheduler looks. A
    // task's state changes before the view hears of it: the rows are built
    // anew on the scheduler's message.
    ASSERT_TRUE (waitFor ([&]
                          { const auto texts = rowTexts (view);
                            // Ten rows: one error, six samples running and one queued, one archive
                            // running and one queued. The texts are read from the tasks and may be
                            // right before the rows are rebuilt, so the last term also waits for
                            // the seven progress displays.
                            return texts.size() == 10 && texts.contains ("Error downloading bad.wav")
                                   && count ("Downloading: s") == 6 && count ("Queued download: s") == 1
                                   && count ("Downloading: ") == 7 && count ("Queued download: ") == 2
                                   && showingProgress() == 7; }))
        << rowTexts (view).joinIntoString ("|");
    int running = 0;
    for (size_t i = 0; i < view.getRows().size(); ++i)
    {
        auto& row = *view.getRows()[i];
        const auto state = row.getTask()->state.load();
        // Ten rows of 35 pixels make 350, more than the 262 the viewport has, so each row gives up
        // 10 of its 300 pixels to the scroll bar.
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, (int) i * 35, 290, 35)) << i;
        EXPECT_EQ (row.isShowingProgress(), state == sampleDownloading || state == archiveDownloading) << i;
        running += row.isShowingProgress() ? 1 : 0;
        // Running tasks come first.
        if (i > 0 && row.isShowingProgress())
        {
            // Looking one row back is enough: if each running row follows another running one,
            // they form an unbroken block from the top.
            EXPECT_TRUE (view.getRows()[i - 1]->isShowingProgress());
        }
    }
    EXPECT_EQ (running, 7);
    EXPECT_EQ (view.getContent().getHeight(), 350);

    // Looks in the scheduler's own list, not in the rows, so the answer does not wait for a
    // rebuild. It takes the first task in that state and gives nullptr if there is none.
    const auto taskIn = [&] (DownloadTaskState state) -> CurrentTask::Ptr
    {
        for (auto& task : scheduler->getTaskStates())
            if (task->state == state)
                return task;
        return nullptr;
    };

    // The failed row is red and its "Clear" drops it.
    DownloadExtractRow* failedRow = nullptr;
    for (auto& row : view.getRows())
        if (row->getTask()->state == taskError)
            failedRow = row.get();
    ASSERT_NE (failedRow, nullptr);
    // Looks for the error colour in the painted row, which shows that colourFor's answer reaches
    // the screen.
    EXPECT_GT (inkOf (snapshotOf (*failedRow)).count (0xffff4203), 0u);
    DownloadExtractRow::runMenuChoice (*scheduler, failedRow->getTask(), 99);
    EXPECT_NE (taskIn (taskError), nullptr) << "another answer does nothing";
    // The task is looked up again, which also shows that the unknown answer 99 left it in the
    // list.
    DownloadExtractRow::runMenuChoice (*scheduler, taskIn (taskError), DownloadExtractRow::menuItemId);
    // "Cancel download" on the running archive, and on a waiting sample.
    const auto archive = taskIn (archiveDownloading);
    ASSERT_NE (archive, nullptr);
    // Either archive may be the one running, so its name is copied now and used below to tell the
    // cancelled one from the other.
    const auto archiveName = archive->name;
    DownloadExtractRow::runMenuChoice (*scheduler, archive, DownloadExtractRow::menuItemId);
    DownloadExtractRow::runMenuChoice (*scheduler, taskIn (sampleQueued), DownloadExtractRow::menuItemId);
    // Ten rows less the cleared error, the cancelled archive and the cancelled sample leave seven.
    ASSERT_TRUE (waitFor ([&]
                          { const auto texts = rowTexts (view);
                            return ! texts.contains ("Error downloading bad.wav") && ! texts.contains ("Downloading: " + archiveName)
                                   && count ("Queued download: s") == 0 && texts.size() == 7; }))
        << rowTexts (view).joinIntoString ("|");
    // Seven rows need 7 * 35 = 245 pixels, which fit in the viewport's 262, so the rows get back
    // their full width of 300.
    EXPECT_EQ (view.getRows()[0]->getBounds().getWidth(), 300) << "rows fit: no room for a scroll bar";

    // A right click shows the menu of the state the task has; a finished
    // task's answer arriving late does nothing.
    DownloadExtractRow* sampleRow = nullptr;
    for (auto& row : view.getRows())
        if (row->getTask()->state == sampleDownloading)
            sampleRow = row.get();
    ASSERT_NE (sampleRow, nullptr);
    // The task is held by its own pointer, because the row may be replaced and the task may finish
    // before it is used again below.
    auto task = sampleRow->getTask();
    releaseMouse (*sampleRow, { 50, 10 }, juce::ModifierKeys::rightButtonModifier);
    // dismissAllActiveMenus returns true only if a menu was open, so this both proves that the
    // right click showed one and closes it.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    server.releaseStalls();
    // The samples land; the other archive, not a zip, fails to expand.
    const auto otherArchive = archiveName == "one.zip" ? "two.zip" : "one.zip";
    // An idle scheduler is not enough on its own, as the rows change with a later message. The one
    // row left is the archive whose body is the plain text "zip".
    ASSERT_TRUE (waitFor ([&]
                          { return scheduler->isIdle()
                                   && rowTexts (view).joinIntoString ("|") == juce::String ("Error downloading ") + otherArchive; }))
        << rowTexts (view).joinIntoString ("|");
    EXPECT_FALSE (DownloadExtractRow::showTaskMenu (view, task)) << "finished: no menu";
    DownloadExtractRow::runMenuChoice (*scheduler, task, DownloadExtractRow::menuItemId);
}

TEST_F (CurrentDownloadsViewTest, TheDownloadAllRowPausesAndResumesTheQueue)
{
    // The samples must be in the library before the queue is started. With ten of them and six
    // running at a time, 10 - 6 = 4 are left for the row to report.
    for (int i = 0; i < 10; ++i)
        addSample ("d" + juce::String (i) + ".wav", StoreTestServer::Fault::stall);
    auto& view = openWindow();

    scheduler->downloadAllSamples (productId);
    ASSERT_TRUE (waitFor ([&]
                          { return ! view.getRows().empty() && rowTexts (view)[0] == "4 samples in download queue"; }))
        << rowTexts (view).joinIntoString ("|");

    // Rows are rebuilt on every status message: each look takes the row anew.
    const auto firstRow = [&]() -> DownloadExtractRow&
    { return *view.getRows()[0]; };
    EXPECT_FALSE (firstRow().isShowingProgress());
    EXPECT_TRUE (firstRow().getPauseButton().isVisible());
    // This row and the six running samples take 7 * 35 = 245 pixels, so no scroll bar narrows them
    // and the button sits 26 pixels in from the full width of 300.
    EXPECT_EQ (firstRow().getPauseButton().getBounds(), juce::Rectangle<int> (300 - 26, 15, 10, 12));
    EXPECT_FALSE (firstRow().getPauseButton().isPaused());
    // The separator under the row.
    EXPECT_EQ (snapshotOf (firstRow()).getPixelAt (100, 34).getARGB(), 0xff171717u);
    EXPECT_EQ (DownloadExtractRow::menuItemFor (firstRow().getTask()->state), "Cancel all downloads");

    // What a click does (a click posted would find the row rebuilt).
    firstRow().getPauseButton().onClick();
    // One click must change both the scheduler's flag and the button's; the row's text follows
    // from the scheduler's.
    EXPECT_TRUE (scheduler->isPaused());
    EXPECT_TRUE (firstRow().getPauseButton().isPaused());
    EXPECT_EQ (DownloadExtractRow::textFor (*firstRow().getTask(), scheduler->isPaused()),
               "4 samples in download queue (paused)");

    // Paused: nothing more is fed while the running samples end.
    // Each sample's end rebuilds the rows: the new button takes the paused
    // flag and names what a click does.
    server.releaseStalls();
    // The last transfer can end before the message that rebuilds the rows arrives, so the button's
    // text is part of the wait.
    ASSERT_TRUE (waitFor ([&]
                          { return scheduler->getRunningSampleCount() == 0 && ! view.getRows().empty()
                                   && firstRow().getPauseButton().getButtonText() == "Resume"; }));
    // The same four as before the stalls were released: six slots came free and the paused queue
    // filled none of them.
    EXPECT_EQ (scheduler->getDownloadAllRemaining(), 4);
    EXPECT_TRUE (firstRow().getPauseButton().isPaused());

    firstRow().getPauseButton().onClick();
    // Remaining counts what has not been fed yet. Four samples fit into the six slots, so it can
    // reach zero without waiting for them to finish.
    ASSERT_TRUE (waitFor ([&]
                          { return ! scheduler->isPaused() && scheduler->getDownloadAllRemaining() == 0; }));
}

TEST_F (CurrentDownloadsViewTest, TheWindowOpensBesideTheEditorClosesWithItsPlaceAndReopensThere)
{
    // Passing true leaves out the parts of the screen the desktop keeps for itself, such as a task
    // bar.
    const auto usable = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);

    auto& view = openWindow();
    auto* window = store->getCurrentDownloadsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (layout().showCurrentDownloadsWindow.get());
    EXPECT_EQ (window->getName(), "Downloads");
    EXPECT_EQ (window->getBackgroundColour().getARGB(), CurrentDownloadsDocumentWindow::background);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getContentComponent(), &view);
    // One pixel to the right of the editor's edge at 800, and level with its top at 120.
    EXPECT_EQ (window->getScreenBounds().getPosition(), juce::Point<int> (801, 120));
    EXPECT_EQ (view.getBounds().withZeroOrigin(), juce::Rectangle<int> (300, 300));
    EXPECT_EQ (view.getHeader().getBounds(), juce::Rectangle<int> (0, 0, 300, 38));
    // The header's 38 pixels and the viewport's 262 make up the view's height of 300.
    EXPECT_EQ (view.getViewport().getBounds(), juce::Rectangle<int> (0, 38, 300, 262));
    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    // These limits also bind a restored place: in the next test a height of 5 becomes 200 and one
    // of 5000 becomes 800.
    EXPECT_EQ (limits->getMinimumHeight(), 200);
    EXPECT_EQ (limits->getMaximumHeight(), 800);
    EXPECT_EQ (limits->getMaximumWidth(), 300);

    // The close button closes it and keeps its place; the view stays.
    window->setBounds (40, 60, 300, 400);
    // The bounds just set differ from the default place and size, so the reopening below can tell
    // a restored place from a fresh one. The window is fetched anew after this, as the old pointer
    // no longer stands for an open one.
    window->closeButtonPressed();
    EXPECT_EQ (store->getCurrentDownloadsWindow(), nullptr);
    EXPECT_FALSE (layout().showCurrentDownloadsWindow.get());
    EXPECT_TRUE (layout().currentDownloadsWindowState.get().isNotEmpty());
    EXPECT_EQ (store->getCurrentDownloadsView(), &view);

    store->toggleCurrentDownloadsWindow (true);
    ASSERT_NE (store->getCurrentDownloadsWindow(), nullptr);
    EXPECT_EQ (store->getCurrentDownloadsWindow()->getScreenBounds(), juce::Rectangle<int> (40, 60, 300, 400));
    EXPECT_EQ (store->getCurrentDownloadsView(), &view);

    // Beside an editor at the right edge it is kept 300 pixels from it.
    store->toggleCurrentDownloadsWindow (true);
    // Closing has just saved the place, so it is cleared after the close and not before; otherwise
    // the saved bounds would be used and the place beside the editor never tried.
    layout().currentDownloadsWindowState = juce::String();
    // The editor's right edge is now 100 pixels past the usable area, so one pixel beside it would
    // put the window wholly outside; it has to be pulled back to end at the screen's edge.
    editor.setBounds (usable.getRight() - 200, 100, 300, 200);
    store->toggleCurrentDownloadsWindow (true);
    EXPECT_EQ (store->getCurrentDownloadsWindow()->getScreenBounds().getPosition(),
               juce::Point<int> (usable.getRight() - 300, 100));

    // Without an editor the window is made but stays hidden.
    store->toggleCurrentDownloadsWindow (true);
    // From here getEditorServices gives nullptr. The window from the step before is already
    // closed, so the next call makes a new one.
    editorOpen = false;
    store->toggleCurrentDownloadsWindow (true);
    ASSERT_NE (store->getCurrentDownloadsWindow(), nullptr);
    EXPECT_FALSE (store->getCurrentDownloadsWindow()->isVisible());
}

TEST_F (CurrentDownloadsViewTest, ARestoredPlaceOffTheScreenOrOfAnyHeightIsBroughtBack)
{
    const auto usable = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    struct Case
    {
        const char* state;
        juce::Rectangle<int> expected;
    };
    // A state reads x, y, width, height. The width comes back as 300 whatever was stored, the
    // height is held between 200 and 800, and the place is then moved until the window fits: 90000
    // becomes the right edge less 300. Text that cannot be read gives the default place beside the
    // editor. The -9000 case expects a usable area that starts at 0, 0.
    const Case cases[] = {
        { "40 60 300 400", { 40, 60, 300, 400 } },
        { "40 60 300 5000", { 40, 60, 300, 800 } },
        { "40 900 300 800", { 40, usable.getBottom() - 800, 300, 800 } },
        { "40 60 300 5", { 40, 60, 300, 200 } },
        { "40 60 999 300", { 40, 60, 300, 300 } },
        { "-9000 -9000 300 300", { 0, 0, 300, 300 } },
        { "90000 90000 300 300", { usable.getRight() - 300, usable.getBottom() - 300, 300, 300 } },
        { "garbage", { 801, 120, 300, 300 } },
    };

    for (const auto& c : cases)
    {
        layout().currentDownloadsWindowState = c.state;
        // With false the call leaves the flag alone and brings the window into line with it,
        // unlike true, which flips it. The flag is therefore set by hand: this call leaves no
        // window open, and the next one, with the flag on, opens it from the stored state.
        store->toggleCurrentDownloadsWindow (false);
        layout().showCurrentDownloadsWindow = true;
        store->toggleCurrentDownloadsWindow (false);
        auto* window = store->getCurrentDownloadsWindow();
        ASSERT_NE (window, nullptr);
        const auto bounds = window->getScreenBounds();
        EXPECT_EQ (bounds, c.expected) << c.state;
        EXPECT_TRUE (usable.contains (bounds)) << c.state;
        // Closed again before the next case, so that each state is read by a newly made window.
        layout().showCurrentDownloadsWindow = false;
        store->toggleCurrentDownloadsWindow (false);
    }
}

TEST_F (CurrentDownloadsViewTest, AThousandTasksListInOrderNarrowedForTheScrollBar)
{
    // Queued before the window opens, so the view has to list tasks that existed before it did.
    for (int i = 0; i < 1000; ++i)
        scheduler->downloadSample (addSample ("t" + juce::String (i) + ".wav", StoreTestServer::Fault::stall), productId);
    auto& view = openWindow();
    // Row 5 showing progress means the rows were rebuilt after the sixth sample started; the
    // running count can reach 6 before that.
    ASSERT_TRUE (waitFor ([&]
                          { return view.getRows().size() == 1000 && scheduler->getRunningSampleCount() == 6
                                   && view.getRows()[5]->isShowingProgress(); }));

    EXPECT_EQ (view.getContent().getHeight(), 35000);
    EXPECT_EQ (view.getRows()[999]->getBounds(), juce::Rectangle<int> (0, 999 * 35, 290, 35));
    // With six samples running at a time, rows 0 to 5 are the running ones and row 6 is the first
    // that waits.
    EXPECT_FALSE (view.getRows()[6]->isShowingProgress());
    // A position past the end is held at the content's height less the viewport's, 35000 - 262 =
    // 34738, so the last row ends at the bottom edge.
    view.getViewport().setViewPosition (0, 35000);
    EXPECT_EQ (view.getViewport().getViewPositionY(), 35000 - 262);
}

} // namespace vexa::test
