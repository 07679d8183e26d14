/*
 * Takes a plug-in instance through the life of a store purchase: login, product list, pack
 * contents, download, a change of download folder and the saved state of the downloads window. A
 * local server supplies the replies, while scripted dialogs and folder choices stand in for the
 * user. Network and file work finishes later, so the tests run the message loop until a condition
 * holds and only then look at the database, the library and the disk. Each test starts without a
 * database, and the shared download path is put back afterwards.
 */
#include "controller/CurrentDownloadsDocumentWindow.h"
#include "controller/DownloadFolderDialogs.h"
#include "controller/DownloadLocation.h"
#include "controller/RecordingFakes.h"
#include "controller/SearchActions.h"
#include "controller/StoreServices.h"
#include "database/LocalDataService.h"
#include "state/DataFolder.h"
#include "state/FileSource.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/LocationFilterState.h"
#include "state/SampleListModel.h"
#include "state/SettingsState.h"
#include "state/SourceStatus.h"
#include "state/VexaModel.h"
#include "support/DatabaseTestHelpers.h"
#include "support/LogCapture.h"
#include "support/RecordingEditorServices.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StoreTestServer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa::test
{

namespace
{
    // The first-time question, answered as the test scripts it.
    struct ScriptedFolderQuestion : DownloadFolderDialogs
    {
        // Keeps the callbacks without answering, so the test decides when the user picks a folder
        // (choose) and when the question closes (closed).
        void askForDownloadLocation (std::function<bool()> chooseNow, std::function<void (bool)> onClose) override
        {
            choose = std::move (chooseNow);
            closed = std::move (onClose);
        }
        void showMissingDownloadFolder (const juce::String& text, std::function<bool()> onLocate) override
        {
            missing = text;
            locate = std::move (onLocate);
        }
        // Replaces the text but leaves the locate callback from the first message in place.
        void setMissingDownloadFolderMessage (const juce::String& text) override { missing = text; }

        // Empty until a dialog is asked for, so a test can check them to see whether the question
        // came up; calling an empty one would throw.
        std::function<bool()> choose, locate;
        std::function<void (bool)> closed;
        juce::String missing;
    };

    // Builds the JSON of one file in a pack. The hash also forms the download address: 9001 is
    // fetched from /s/9001, which servePack answers. Numbers go out as strings, the size "4"
    // matches the four bytes served, and texts are inserted unescaped, so they must not contain
    // quotes.
    std::string packEntry (const StoreTestServer& server, const std::string& path, const std::string& name, long long hash)
    {
        return "{\"filename\": \"" + name + "\", \"filePath\": \"/" + path + "/" + name + "\", \"fileSize\": \"4\", \"s3UriLocation\": \""
               + server.baseUrl().toStdString() + "/s/" + std::to_string (hash) + "\", \"previewUri\": \"\", \"meta\": {\"bpm\": \"124\", \"length\": \"1.5\", "
               + "\"key\": \"3\", \"hash\": \"" + std::to_string (hash) + "\", \"loop\": true, \"peak\": \"0.7\"}, \"tags\": []}";
    }
} // namespace

// A running instance with the process's real store services, against the
// store on a local server and a real database: what a logged-in user's
// purchases become, where their downloads go and how they follow the folder.
struct StorePacksWiring : ::testing::Test
{
    // Comes before the three host variables because they take its address, and the variables are
    // set before SetUp creates the store services.
    StoreTestServer server;
    ScopedEnvironmentVariable storeHost { "VEXA_STORE_HOST", server.baseUrl() };
    ScopedEnvironmentVariable apiHost { "VEXA_STORE_API_HOST", server.baseUrl() };
    ScopedEnvironmentVariable objectStore { "VEXA_OBJECT_STORE_HOST", server.baseUrl() };

    // These pointers give the tests the same shared objects that the running instance uses, and
    // keep them alive when a processor is destroyed.
    juce::SharedResourcePointer<LocalDataService> data;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<SettingsState> settings;
    TempFolder folder;
    juce::String savedDownloadPath;
    // The outer pointer lets SetUp choose when the services are first created and TearDown when
    // this hold on them ends.
    std::unique_ptr<juce::SharedResourcePointer<StoreServices>> store;
    std::unique_ptr<TonalithPluginProcessor> processor;
    RecordingEditorServices editor;
    ScriptedFolderQuestion question;

    // Has to match the id in the reply that fetchProducts sets up.
    static constexpr juce::int64 productId = 77;

    void SetUp() override
    {
        forget();
        savedDownloadPath = settings->contentDownloadPath.get();
        // Set before the processor exists, so the instance starts with a folder inside the
        // temporary directory.
        settings->contentDownloadPath = (folder / "Downloads").getFullPathName();

        store = std::make_unique<juce::SharedResourcePointer<StoreServices>>();
        // The arrow goes through the outer pointer, so get is that of the shared resource pointer
        // and yields the StoreServices object.
        processor = makeProcessor (&store->get());
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return ! processor->getController()->isStartingUp(); }));
        flushMessages();
        // Set before the editor is attached, because attaching can bring up a folder message at
        // once.
        editor.get().downloadFolderDialogs = &question;
        actions().attachEditor (editor.get());
        flushMessages();
    }

    void TearDown() override
    {
        if (processor != nullptr)
        {
            // The editor comes off first, then the queue is cancelled and given up to 20 seconds
            // to become idle, so that no download is still running when the processor and the
            // store services go.
            actions().detachEditor (editor.get());
            (*store)->getDownloads().cancelDownloadAllQueue();
            runMessageLoopUntil ([this]
                                 { return (*store)->getDownloads().isIdle(); },
                                 20000);
        }

        // The processor was given a pointer to the store services, so it is destroyed before they
        // are released.
        processor.reset();
        (*store)->getAccount().logout();
        store.reset();
        // The setting is shared, so without this the temporary path would carry over to later
        // tests.
        settings->contentDownloadPath = savedDownloadPath;
        forget();
    }

    // Closes the database before deleting its file and empties the library to match. The flush
    // delivers pending change messages now, not in the middle of the next test.
    void forget()
    {
        data->close();
        library->clear();
        getDatabaseFile().deleteFile();
        flushMessages();
    }

    AppActions& actions() { return controllerOf (*processor); }
    StoreAccount& account() { return (*store)->getAccount(); }

    void logIn()
    {
        server.setReply (StoreAccount::loginPath, "{\"success\": true, \"response\": {\"loginToken\": \"t\", \"loginTokenTimeout\": 3600}}");
        // Atomic, so the login callback may set it from another thread while the message loop
        // polls it.
        std::atomic<bool> done { false };
        ASSERT_TRUE (account().requestLogin (StoreAccount::getLoginUrl(), StoreAccount::makeLoginBody ("ann@example.com", "pw"),
                                             [&done]
                                             { done = true; }));
        ASSERT_TRUE (runMessageLoopUntil ([&done]
                                          { return done.load(); },
                                          20000));
        // A failed ASSERT in this helper ends only the helper; the calling test carries on.
        ASSERT_EQ (account().getLoginResult(), StoreAccount::loginOk);
    }

    // What the account page does: the products, then the pack data.
    void fetchProducts()
    {
        server.setReply (StoreAccount::productsPath,
                         "{\"success\": true, \"response\": {\"products\": [{\"id\": 77, \"post_title\": \"Deep House\", "
                         "\"downloadable_files\": [{\"s3_link\": \"packs/deep.zip\"}]}]}}");
        struct Arrival : juce::ChangeListener
        {
            void changeListenerCallback (juce::ChangeBroadcaster*) override { arrived = true; }
            bool arrived = false;
        } arrival;
        // Registered before the request goes out, so that a quick reply cannot be missed.
        account().addRequestListener (&arrival);
        account().requestProducts();
        ASSERT_TRUE (runMessageLoopUntil ([&arrival]
                                          { return arrival.arrived; },
                                          20000));
        account().removeRequestListener (&arrival);
        // The reply lists one product, and it has to be parsed before the missing pack data can be
        // fetched.
        ASSERT_EQ (account().parseProductsResponse(), 1);
        actions().fetchMissingProductData();
    }

    // Must run before fetchProducts, which ends by asking for the pack contents. Two files lie in
    // Drums and one in Bass.
    void servePack()
    {
        server.setReply ("/api/packcontents/",
                         "{\"rootFolder\": \"Deep House\", \"contents\": [" + packEntry (server, "Drums", "DH Kick 01.wav", 9001) + ","
                             + packEntry (server, "Drums", "DH Snare 02.wav", 9002) + "," + packEntry (server, "Bass", "DH Sub 03.wav", 9003)
                             + "]}");

        for (const auto* hash : { "9001", "9002", "9003" })
            server.setReply (std::string ("/s/") + hash, "RIFF");
    }

    // Searches as the user would and returns the length of the list; an empty text counts
    // everything. The search text stays set afterwards.
    int rowsFor (const juce::String& text)
    {
        actions().getSearchActions().setSearchText (text);
        flushMessages();
        return actions().getSampleList().getTotalSize();
    }

    // Reads through its own connection, so it sees what has been written to the file and not what
    // the library holds in memory. The condition is pasted into the SQL as it stands.
    int countFiles (const juce::String& where)
    {
        auto db = openDirectly (getDatabaseFile());
        SQLite::Statement query (db, ("SELECT count(*) FROM files WHERE " + where).toStdString());
        return query.executeStep() ? query.getColumn (0).getInt() : -1;
    }

    // Gives an empty string when the source has no row.
    juce::String storedSourcePath (int sourceId)
    {
        auto db = openDirectly (getDatabaseFile());
        SQLite::Statement query (db, "SELECT path FROM filesources WHERE id = " + std::to_string (sourceId));
        return query.executeStep() ? juce::String (query.getColumn (0).getText()) : juce::String();
    }
};

TEST_F (StorePacksWiring, PurchasesBecomeLibrariesDownloadToTheChosenFolderAndFollowAMove)
{
    servePack();
    logIn();
    fetchProducts();

    // The purchase is a store pack of remote files, searchable while logged in.
    const auto pack = library->findSourceByProductId (productId);
    ASSERT_NE (pack, nullptr);
    EXPECT_TRUE (pack->hasStatus (SourceStatus::StorePack));
    // The pack's root is the download folder plus the rootFolder name from the pack contents.
    EXPECT_EQ (pack->getRoot(), (folder / "Downloads").getChildFile ("Deep House"));
    // The three files have status 5 while they are still remote; the same count must be 0 once the
    // pack is downloaded.
    EXPECT_EQ (countFiles ("status = 5"), 3);
    EXPECT_EQ (data->appMeta().get ("downloaded_products"), "77");
    EXPECT_EQ (rowsFor ({}), 3);
    EXPECT_EQ (rowsFor ("Kick"), 1);

    // A remembered account goes into the host's chunk by its name, never its
    // password (the login page keeps both in the account).
    account().getAccount().setUsername ("ann@example.com");
    account().getAccount().setPassword ("pw");
    account().getAccount().setRememberMeFlag (true);
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    const auto saved = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    EXPECT_EQ (saved.getChildWithName ("USER_ACCOUNT")["username"].toString(), "ann@example.com");
    // Looks for the password as a quoted attribute value in the XML; the next check searches the
    // raw bytes of the chunk as well.
    EXPECT_FALSE (saved.toXmlString().contains ("\"pw\""));
    EXPECT_FALSE (juce::String::createStringFromData (chunk.getData(), (int) chunk.getSize()).contains ("pw"));
    account().getAccount().setRememberMeFlag (false);

    // Saving the state keeps an open downloads window's place in the layout.
    actions().toggleCurrentDownloadsWindow (true);
    ASSERT_NE (actions().getProductActions().getCurrentDownloadsWindow(), nullptr);
    auto& windowLayout = *actions().getModel().getLayoutState();
    // Emptied first, so a text found after the save must have been written by getStateInformation.
    windowLayout.currentDownloadsWindowState = juce::String();
    processor->getStateInformation (chunk);
    EXPECT_TRUE (windowLayout.showCurrentDownloadsWindow.get());
    EXPECT_NE (windowLayout.currentDownloadsWindowState.get(), "");
    // The host's block held the earlier chunk: the new one replaces it.
    const auto savedLayout = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize()).getChildWithName ("LAYOUT");
    EXPECT_TRUE ((bool) savedLayout["showCurrentDownloadsWindow"]);
    EXPECT_EQ (savedLayout["currentDownloadsWindowState"].toString(), windowLayout.currentDownloadsWindowState.get());
    // The same call closes the window when it is open, which the null check confirms.
    actions().toggleCurrentDownloadsWindow (true);
    EXPECT_EQ (actions().getProductActions().getCurrentDownloadsWindow(), nullptr);

    // The pack's information shows and filters the list to the pack.
    actions().showProductInfo (productId);
    auto& layout = *actions().getModel().getLayoutState();
    EXPECT_TRUE (layout.showProductInfo.get());
    EXPECT_EQ (layout.selectedProductId.get(), productId);
    actions().hideProductInfo();
    EXPECT_FALSE (layout.showProductInfo.get());

    // The first download asks where downloads go; the user chooses a folder.
    const auto chosen = folder / "Chosen";
    chosen.createDirectory();
    // Queues the answer to the next folder chooser, so it has to be in place before choose is
    // called.
    editor.folderChoices.push_back ({ chosen });
    actions().downloadAllSamples (productId);
    // A stored callback shows that the question was asked; nothing has been answered yet.
    ASSERT_TRUE (question.closed);
    EXPECT_FALSE (question.choose()) << "taken";
    EXPECT_EQ (settings->contentDownloadPath.get(), chosen.getFullPathName());
    EXPECT_EQ (pack->getRoot(), chosen.getChildFile ("Deep House")) << "nothing downloaded yet: the pack follows at once";
    question.closed (true);
    EXPECT_EQ (data->appMeta().get (DownloadLocation::askKey), "1");

    // Starts before the wait, so that a timeout can print what was logged during the download.
    LogCapture captured;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return pack->hasStatus (SourceStatus::FullyDownloaded); },
                                      generousWaitMs))
        << captured.text();
    const auto kick = chosen.getChildFile ("Deep House").getChildFile ("Drums").getChildFile ("DH Kick 01.wav");
    EXPECT_EQ (kick.loadFileAsString(), "RIFF");
    EXPECT_EQ (countFiles ("status = 5"), 0);

    // A local library kept in the download folder stays where it is when the
    // downloaded pack moves to a new folder.
    const auto mine = chosen.getChildFile ("My Drums");
    mine.createDirectory();
    // The source gets its database row first, and the library is then given the same id and root.
    const auto [localId, localRoot] = data->sources().createSourceWithRoot (mine, "My Drums");
    library->addSource (localId, mine, localRoot, "My Drums", FileSourceInfo {}, false);

    const auto moved = folder / "Moved";
    moved.createDirectory();
    editor.folderChoices.push_back ({ moved });
    // Choosing the folder moves nothing yet: a box naming the affected pack appears, and the move
    // begins when it is answered with yes.
    EXPECT_FALSE (actions().chooseFolderForVEXAContent (true));
    ASSERT_FALSE (editor.boxes.empty());
    EXPECT_TRUE (editor.boxes.back().body.contains ("Deep House")) << editor.boxes.back().body;
    editor.answerBox (true);

    const auto movedKick = moved.getChildFile ("Deep House").getChildFile ("Drums").getChildFile ("DH Kick 01.wav");
    // Waits for the new file and for the loss of the old one, since a copy that left the original
    // behind would not be a move.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return movedKick.existsAsFile() && ! kick.exists(); },
                                      20000));
    EXPECT_EQ (pack->getRoot(), moved.getChildFile ("Deep House"));
    // The new root must be in the database as well as in the library, or the pack would point to
    // the old folder after a restart.
    EXPECT_EQ (storedSourcePath (pack->getId()), moved.getChildFile ("Deep House").getFullPathName());
    EXPECT_EQ (library->getSource (localId)->getRoot(), mine);
    EXPECT_TRUE (mine.isDirectory());
    EXPECT_EQ (rowsFor ("Kick"), 1);
}

// After start-up, the first editor of an instance tells of a download folder
// that has gone; Locate re-points the store packs and refreshes the instances.
TEST_F (StorePacksWiring, AMissingDownloadFolderIsToldOnceWhenTheEditorOpens)
{
    // Marks the first-download question as already answered, so that only the missing folder is
    // left to report.
    data->appMeta().set (DownloadLocation::askKey, "1");
    const auto gone = folder / "Gone";
    // The folder is never created on disk, which is what makes it count as missing.
    settings->contentDownloadPath = gone.getFullPathName();
    const auto [packId, packRoot] = data->sources().createSourceWithRoot (gone.getChildFile ("Pack A"), "Pack A");
    library->addSource (packId, gone.getChildFile ("Pack A"), packRoot, "Pack A", FileSourceInfo {}, false);
    // Locate re-points store packs, so the source needs the StorePack flag to be included.
    library->getSource (packId)->setStatus (SourceStatus::UpToDate | SourceStatus::StorePack);

    // A second instance is needed because the fixture's own has already had its first editor
    // attached in SetUp.
    auto second = makeProcessor (&store->get());
    ASSERT_TRUE (runMessageLoopUntil ([&second]
                                      { return ! second->getController()->isStartingUp(); }));
    RecordingEditorServices secondEditor;
    ScriptedFolderQuestion secondQuestion;
    secondEditor.get().downloadFolderDialogs = &secondQuestion;
    auto& secondActions = controllerOf (*second);

    secondActions.attachEditor (secondEditor.get());
    flushMessages();
    EXPECT_TRUE (secondQuestion.missing.contains (gone.getFullPathName())) << secondQuestion.missing;
    EXPECT_TRUE (secondEditor.questions.empty()) << "one question at a time";
    ASSERT_TRUE (secondQuestion.locate);

    const auto found = folder / "Found";
    found.createDirectory();
    secondEditor.folderChoices.push_back ({ found });
    // Locate takes the queued folder and returns true. The pack keeps its own name under the new
    // folder, so Gone/Pack A becomes Found/Pack A.
    EXPECT_TRUE (secondQuestion.locate());
    EXPECT_EQ (settings->contentDownloadPath.get(), found.getFullPathName());
    EXPECT_EQ (library->getSource (packId)->getRoot(), found.getChildFile ("Pack A"));

    // Told once: the next editor of the instance is not asked again.
    secondActions.detachEditor (secondEditor.get());
    secondQuestion.missing = {};
    // Points the setting at the missing folder again, so the silence that follows comes from
    // having told once and not from a folder that exists.
    settings->contentDownloadPath = gone.getFullPathName();
    secondActions.attachEditor (secondEditor.get());
    flushMessages();
    EXPECT_TRUE (secondQuestion.missing.isEmpty());
    // The editor and the question are locals declared after the instance, so they are detached
    // before either can go out of scope.
    secondActions.detachEditor (secondEditor.get());
    second.reset();
}

// A host's instance saved with the downloads window open: an instance
// restored from that chunk reopens the window once its editor opens.
TEST_F (StorePacksWiring, ADownloadsWindowLeftOpenReopensWhenTheRestoredInstancesEditorOpens)
{
    // The window is open only while the chunk is saved. Closing it afterwards means that the
    // restored state must come from the chunk.
    actions().toggleCurrentDownloadsWindow (true);
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    actions().toggleCurrentDownloadsWindow (true);

    auto second = makeProcessor (&store->get());
    ASSERT_TRUE (runMessageLoopUntil ([&second]
                                      { return ! second->getController()->isStartingUp(); }));
    // Restored after start-up has finished, with the flush letting the layout settle before it is
    // checked.
    second->setStateInformation (chunk.getData(), (int) chunk.getSize());
    flushMessages();
    auto& secondActions = controllerOf (*second);
    ASSERT_TRUE (secondActions.getModel().getLayoutState()->showCurrentDownloadsWindow.get());
    EXPECT_EQ (secondActions.getProductActions().getCurrentDownloadsWindow(), nullptr) << "not before its editor";

    // A plain component with real bounds serves as the editor, so the reopened window has
    // something to belong to.
    juce::Component editorComponent;
    editorComponent.setBounds (500, 120, 300, 200);
    RecordingEditorServices secondEditor { &editorComponent };
    ScriptedFolderQuestion secondQuestion;
    secondEditor.get().downloadFolderDialogs = &secondQuestion;
    secondActions.attachEditor (secondEditor.get());
    flushMessages();
    const auto* window = secondActions.getProductActions().getCurrentDownloadsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());

    secondActions.detachEditor (secondEditor.get());
    second.reset();
}

} // namespace vexa::test
