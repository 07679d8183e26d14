/*
 * Runs the download scheduler for real, with a local HTTP server answering the requests and the
 * results read back from files, the database and the in-memory items. A test plants replies and
 * rows, asks for a sample, archive or preview, then pumps the message loop until a condition
 * holds. Commits and the feeding of a download-all run happen in the fixture's change callback, so
 * nothing reaches the database unless messages are dispatched. That is why most checks sit inside
 * waitFor, while those placed straight after a call prove that the call acts at once.
 */
#include "online/ProductDownloadService.h"
#include "online/RankedMutex.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/FileSource.h"
#include "state/PreviewsFolder.h"
#include "state/SourceStatus.h"
#include "support/LibraryStorageFixture.h"
#include "support/StoreTestServer.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

namespace vexa::test
{

namespace
{
    // Ties requests to the pack: SetUp gives the source this id, so a request for 77 resolves to
    // packRoot. A request for an id that no source carries, such as 12345 further down, has
    // nowhere to go.
    constexpr juce::int64 productId = 77;
    // The limit for one wait, not a fixed delay. The waits that are meant to run out, because they
    // watch for something not happening, pass their own short limits of 300 or 100 ms.
    constexpr int waitMs = 20000;
} // namespace

// The scheduler against a local server, a real database and real folders.
// A stand-in for the product actions commits and feeds on every download
// change message, as the real ones do.
struct ProductDownloadServiceTest : LibraryStorageFixture,
                                    juce::ChangeListener
{
    void SetUp() override
    {
        LibraryStorageFixture::SetUp();
        // The staging folder comes from a static function and not from this fixture, so archives
        // from an earlier test could still be there. One with a matching name would be expanded
        // without a request and upset the request counts.
        ProductDownloadService::getDownloadsFolder().deleteRecursively();
        packs = temp / "Packs";
        // The archive test uses this same name as the top folder inside its zip, so renaming one
        // means renaming the other.
        packRoot = packs.getChildFile ("Deep House");
        packRoot.createDirectory();
        sourceId = addLibrary (packRoot);
        auto source = library->getSource (sourceId);
        source->setProductId (productId);
        source->setStatusBits (SourceStatus::StorePack, true);

        scheduler = std::make_unique<ProductDownloadService> (ProductDownloadService::Services { *library, LibraryStorageFixture::service, *log });
        // The base ends in a slash because the archive path is appended to it as it is.
        // archiveUrl() builds the same string, and both the task ids and the staged file names are
        // derived from it, so the two must stay identical.
        scheduler->setArchiveBaseUrl (server.baseUrl() + "/zips/");
        scheduler->setContentDownloadFolder (packs);
        // Registered before a test can start a download, so that no change message goes without
        // its commit.
        scheduler->addChangeListener (this);
    }

    void TearDown() override
    {
        // The shutdown test unregisters and destroys the scheduler itself, so it may already be
        // null here.
        if (scheduler != nullptr)
            scheduler->removeChangeListener (this);

        // Destroyed while the server may still be holding answers back, so a test that ends with
        // stalled transfers also checks that destruction does not wait for them. The stalls are
        // released only afterwards.
        scheduler.reset();
        server.releaseStalls();
        // Read after the scheduler is gone, so locks taken out of order during its destruction
        // count as well.
        EXPECT_EQ (RankedMutex::getOrderBreaches(), 0);
        LibraryStorageFixture::TearDown();
    }

    // Runs on the message thread while a test waits. Finished samples and expansions are committed
    // before the download-all run is given the chance to start more.
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        scheduler->commitCompletedDownloads();
        // Counts calls that committed something, not archives. The tests that compare it with 1
        // each expect a single expansion to succeed.
        if (scheduler->commitFinishedExtractions())
            ++expansionsCommitted;
        // The scheduler hands over file ids and needs the live item for each. The lambda finds it
        // among the items the test has registered.
        scheduler->processDownloadingAllSamples ([this] (int fileId)
                                                 { return itemOf (fileId); });
    }

    // Returns the first item with that id, or null when the test has not put one into items. With
    // several copies of one sample, which share an id, the earliest added is the one found.
    ProductDownloadService::ItemPtr itemOf (int fileId)
    {
        for (auto& item : items)
            if (item->getListId() == fileId)
                return item;
        return nullptr;
    }

    // A remote sample of the pack whose body the server holds at /s/<name>.
    ProductDownloadService::ItemPtr addSample (const juce::String& name, const std::string& body,
                                               StoreTestServer::Fault fault = StoreTestServer::Fault::none)
    {
        // The name may hold folders of its own: "R0/Deep/F1/s.wav" ends up as
        // Kicks/R0/Deep/F1/s.wav inside the pack. The folders are not created here; that is left
        // to the download.
        const auto file = packRoot.getChildFile ("Kicks").getChildFile (name);
        // The row id becomes the item's list id, which is what lets status (item->getListId())
        // read the row belonging to the item.
        const auto id = addFile (sourceId, file, DownloadStatus::remote);
        server.setReply ("/s/" + name.toStdString(), body, fault);
        // The announced size is the real length of the body, even for a faulty reply. The preview
        // link gets no reply here; a test that wants a preview has to set one under /p/.
        auto item = std::make_shared<AudioLibraryItem> (*favourites, id, name, file, sourceId, (int64_t) body.size(), 0,
                                                        server.baseUrl() + "/s/" + name, server.baseUrl() + "/p/" + name);
        item->setDownloadStatus (DownloadStatus::remote);
        // Without this, itemOf() cannot resolve the id and a download-all run has no item to work
        // on.
        items.push_back (item);
        return item;
    }

    // Reads the database, not the item, and so shows what was committed. A row added as remote
    // reads 5, and a committed download reads 6.
    int status (int fileId) { return scalar ("SELECT status FROM files WHERE id = " + std::to_string (fileId)); }

    // Dispatches messages while it waits, which is what lets changeListenerCallback run. A plain
    // sleep would leave finished downloads uncommitted until the time ran out.
    bool waitFor (const std::function<bool()>& condition, int timeoutMs = waitMs)
    {
        return runMessageLoopUntil (condition, timeoutMs);
    }

    // Looks through a snapshot of the rows by the id derived from the URL. Null means there is no
    // row: not started, cancelled, or finished and already swept. The returned pointer shares
    // ownership, so a test can go on reading a task after its row has gone.
    CurrentTask::Ptr taskFor (const juce::String& url)
    {
        for (auto& task : scheduler->getTaskStates())
            if (task->id == CurrentTask::taskIdOf (url))
                return task;
        return nullptr;
    }

    // What the staging folder holds besides finished archives: nothing, once
    // every transfer has ended.
    std::string stagedLeftovers()
    {
        juce::StringArray left;
        for (const auto& f : juce::RangedDirectoryIterator (ProductDownloadService::getDownloadsFolder(), false, "*", juce::File::findFiles))
            left.add (f.getFile().getFileName());
        return left.joinIntoString ("|").toStdString();
    }

    // Gives "path=size" pairs joined by "|", for example "Kicks/a.wav=100000|Kicks/b.wav=2". Files
    // of whatever name are listed, so a stray partial file would break the comparison too.
    std::string packFiles()
    {
        juce::StringArray found;
        for (const auto& f : juce::RangedDirectoryIterator (packRoot, true, "*", juce::File::findFiles))
            found.add (f.getFile().getRelativePathFrom (packRoot) + "=" + juce::String (f.getFile().getSize()));
        // The directory iterator promises no order, so the list is sorted. The sort is
        // case-sensitive and puts capitals first: "Loops/b.wav=2" comes before "a.wav=4".
        found.sort (false);
        return found.joinIntoString ("|").toStdString();
    }

    // Every list empty and nothing left in the staging folder. A callback
    // may still be renaming the last file when the lists are empty.
    void expectSettled()
    {
        EXPECT_TRUE (waitFor ([&]
                              { return scheduler->isIdle(); }));
        EXPECT_TRUE (waitFor ([&]
                              { return stagedLeftovers().empty(); }))
            << stagedLeftovers();
    }

    // Counts requests, not distinct paths, so a retry adds one. Searching backwards from position
    // 0 can match only at the start of the path, which makes rfind a "starts with" test.
    size_t requestsUnder (const std::string& prefix)
    {
        size_t count = 0;
        for (auto& r : server.requests())
            if (r.path.rfind (prefix, 0) == 0)
                ++count;
        return count;
    }

    juce::String archiveUrl (const juce::String& path) { return server.baseUrl() + "/zips/" + path; }

    // The staged name is made from the whole URL, not from the archive's own name. A test that
    // writes a zip to this place makes the scheduler treat that archive as already downloaded.
    juce::File archiveFile (const juce::String& path)
    {
        return ProductDownloadService::getDownloadsFolder().getChildFile (CurrentTask::hexNameOf (archiveUrl (path)) + ".zip");
    }

    // Members are destroyed in reverse order, so the server outlives the scheduler that talks to
    // it, and the log and favourites outlive the scheduler and items that were given references to
    // them.
    StoreTestServer server;
    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<FavouritesModel> favourites;
    std::unique_ptr<ProductDownloadService> scheduler;
    std::vector<ProductDownloadService::ItemPtr> items;
    juce::File packs, packRoot;
    int sourceId = -1;
    // Raised by changeListenerCallback; a test waits on it to know that an expansion has reached
    // the database and not merely the disk.
    int expansionsCommitted = 0;
};

TEST_F (ProductDownloadServiceTest, SamplesLandWholeInThePackAndTheCommitMarksTheSource)
{
    // The two samples differ widely in size, 100000 bytes against 2, so a mix-up between parallel
    // transfers would show in the sizes below.
    const std::string body (100000, 'k');
    auto a = addSample ("a.wav", body);
    auto b = addSample ("b.wav", "bb");

    scheduler->downloadSample (a, productId);
    scheduler->downloadSample (b, productId);
    // A 6 in the database means that the change callback has run its commit, a later point than
    // the end of the transfer.
    ASSERT_TRUE (waitFor ([&]
                          { return status (a->getListId()) == 6 && status (b->getListId()) == 6; }));

    EXPECT_EQ (a->getDownloadStatus(), DownloadStatus::downloaded);
    EXPECT_EQ (packFiles(), "Kicks/a.wav=100000|Kicks/b.wav=2");
    EXPECT_EQ (a->getFile().loadFileAsString().toStdString(), body);
    // The pack holds just these two files, so once both are committed the source counts as fully
    // downloaded. The flag is waited for on its own because it may follow the file rows.
    EXPECT_TRUE (waitFor ([&]
                          { return library->getSource (sourceId)->hasStatus (SourceStatus::FullyDownloaded); }));
    EXPECT_TRUE (library->getSource (sourceId)->hasStatus (SourceStatus::HasContent));
    // Checks the stored row as well as the in-memory source above. Comparing with 0x300 demands
    // both bits; testing the masked value for non-zero would pass with one.
    EXPECT_EQ (scalar ("SELECT status FROM filesources WHERE id = " + std::to_string (sourceId)) & 0x300, 0x300);
    // Finished rows leave the status map at the next task-status message.
    EXPECT_TRUE (waitFor ([&]
                          { return scheduler->getTaskStates().empty(); }));
    expectSettled();
}

// Samples that finish together each make their folder under one new parent:
// none of them fails for the folder the other one is making.
TEST_F (ProductDownloadServiceTest, SamplesFinishingTogetherInNewFoldersAllLand)
{
    std::vector<ProductDownloadService::ItemPtr> started;

    // Six rounds of six give 36 samples. The six of a round share a new parent such as
    // Kicks/R0/Deep and fit the six download slots, so they can finish side by side and race to
    // create it.
    for (int round = 0; round < 6; ++round)
        for (int i = 0; i < 6; ++i)
            started.push_back (addSample ("R" + juce::String (round) + "/Deep/F" + juce::String (i) + "/s.wav", "data"));

    for (auto& item : started)
        scheduler->downloadSample (item, productId);

    ASSERT_TRUE (waitFor ([&]
                          { return scheduler->isIdle(); }));
    // The count of committed rows and the count of files on disk must both be 36. Checking one
    // alone would miss a row marked without its file, or a file that was never committed.
    EXPECT_EQ (scalar ("SELECT count(*) FROM files WHERE status = 6"), (int) started.size());
    EXPECT_EQ (juce::StringArray::fromTokens (packFiles(), "|", {}).size(), (int) started.size());
}

TEST_F (ProductDownloadServiceTest, AFileAlreadyInPlaceIsCommittedWithoutATransfer)
{
    auto a = addSample ("a.wav", "aa");
    // Creates an empty file although the sample announces 2 bytes. Being present is enough: the
    // sample is committed with the size not compared, and the server sees no request.
    a->getFile().create();
    scheduler->downloadSample (a, productId);
    ASSERT_TRUE (waitFor ([&]
                          { return status (a->getListId()) == 6; }));
    EXPECT_EQ (server.requests().size(), 0u);
}

TEST_F (ProductDownloadServiceTest, AtMostSixSamplesRunAndTheSeventhStartsWhenOneEnds)
{
    // The stalled replies keep each started transfer in its slot, so with eight samples two must
    // wait until the stalls are released.
    for (int i = 0; i < 8; ++i)
        scheduler->downloadSample (addSample ("s" + juce::String (i) + ".wav", "data", StoreTestServer::Fault::stall), productId);

    ASSERT_TRUE (waitFor ([&]
                          { return requestsUnder ("/s/") == 6; }));
    // The scheduler keeps polling; give it many turns to break the cap.
    waitFor ([]
             { return false; },
             300);
    EXPECT_EQ (requestsUnder ("/s/"), 6u);
    EXPECT_EQ (scheduler->getRunningSampleCount(), 6);

    server.releaseStalls();
    EXPECT_TRUE (waitFor ([&]
                          { return std::all_of (items.begin(), items.end(), [&] (auto& i)
                                                { return status (i->getListId()) == 6; }); }))
        << requestsUnder ("/s/") << " requests, " << scheduler->getRunningSampleCount() << " running, "
        << scalar ("SELECT count(*) FROM files WHERE status = 6") << " downloaded";
    // Six at first plus the two that waited. A higher count would mean that a stalled transfer had
    // been requested again.
    EXPECT_EQ (requestsUnder ("/s/"), 8u);
}

TEST_F (ProductDownloadServiceTest, FailuresAreRetriedThenReportedNeverAsSuccess)
{
    struct Case
    {
        const char* name;
        StoreTestServer::Fault fault;
        std::string body;
        // Counts the first try as well, so 3 means one request and two retries.
        size_t attempts;
    };

    // The last case answers without a fault but sends no bytes, and still counts as a failure;
    // otherwise an empty file would be put into the pack as a finished sample.
    const std::vector<Case> cases {
        { "404", StoreTestServer::Fault::status404, "x", 3 },
        { "500", StoreTestServer::Fault::status500, "x", 3 },
        { "cut short", StoreTestServer::Fault::cutShort, "abc", 3 },
        { "empty body", StoreTestServer::Fault::none, "", 3 },
    };

    for (const auto& c : cases)
    {
        // The case name goes into a URL and a file name, so spaces are replaced: "cut short" is
        // requested as /s/cut_short.wav.
        auto item = addSample (juce::String (c.name).replace (" ", "_") + ".wav", c.body, c.fault);
        scheduler->downloadSample (item, productId);
        const auto path = "/s/" + juce::String (c.name).replace (" ", "_").toStdString() + ".wav";

        // Waits for the error before the next case starts. The row reaches taskError only when the
        // retries are used up, so the request count read next is final.
        ASSERT_TRUE (waitFor ([&]
                              { auto t = taskFor (item->getDownloadUrl());
                                return t != nullptr && t->state == taskError; }))
            << c.name;
        EXPECT_EQ (server.requestsTo (path).size(), c.attempts) << c.name;
        // The item's own flags are waited for separately, since they may change after the task's
        // state. The failed item must be back at remote, so that it can be asked for again.
        EXPECT_TRUE (waitFor ([&]
                              { return item->hasDownloadFailed() && item->getDownloadStatus() == DownloadStatus::remote; }))
            << c.name;
        EXPECT_EQ (status (item->getListId()), 5) << c.name;
        EXPECT_FALSE (item->getFile().exists()) << c.name;
    }

    // Nothing answers at all: no retry.
    auto refused = addSample ("refused.wav", "x");
    // Reuses the row and target file of the item above but points to an address that refuses
    // connections. The task id comes from the URL, so the lookup must use this item's link and not
    // the first one's.
    auto refusedItem = std::make_shared<AudioLibraryItem> (*favourites, refused->getListId(), "refused.wav", refused->getFile(), sourceId, 1, 0,
                                                           StoreTestServer::refusedUrl() + "/s/refused.wav", juce::String());
    scheduler->downloadSample (refusedItem, productId);
    ASSERT_TRUE (waitFor ([&]
                          { auto t = taskFor (refusedItem->getDownloadUrl());
                            return t != nullptr && t->state == taskError; }));
    EXPECT_TRUE (waitFor ([&]
                          { return refusedItem->hasDownloadFailed(); }));
    EXPECT_EQ (status (refusedItem->getListId()), 5);

    EXPECT_TRUE (waitFor ([&]
                          { return scheduler->isIdle(); }));
    // An empty string means there is not one file in the pack, so no failed case left a partial
    // one behind.
    EXPECT_EQ (packFiles(), "");
    // A callback may still be renaming the last file when the lists are empty.
    EXPECT_TRUE (waitFor ([&]
                          { return stagedLeftovers().empty(); }))
        << stagedLeftovers();
    EXPECT_FALSE (library->getSource (sourceId)->hasStatus (SourceStatus::HasContent));
}

// A sample that cannot be put in place is "not downloaded", on screen and in
// the database, and its row shows the error.
TEST_F (ProductDownloadServiceTest, ASampleThatCannotBePlacedIsNotDownloaded)
{
    // The server answers this request properly, so the error must come from putting the file in
    // place and not from the transfer.
    auto item = addSample ("blocked.wav", "data");
    // A file where the sample's folder should be.
    item->getFile().getParentDirectory().replaceWithText ("in the way");
    scheduler->downloadSample (item, productId);

    ASSERT_TRUE (waitFor ([&]
                          { auto t = taskFor (item->getDownloadUrl());
                            return t != nullptr && t->state == taskError; }));
    EXPECT_TRUE (waitFor ([&]
                          { return item->getDownloadStatus() == DownloadStatus::remote && item->hasDownloadFailed(); }));
    EXPECT_TRUE (waitFor ([&]
                          { return scheduler->isIdle(); }));
    // The pack is not empty here: packFiles() would give "Kicks=10" for the blocking file with its
    // ten characters. The checks therefore look at the row and the source flag.
    EXPECT_EQ (status (item->getListId()), 5);
    EXPECT_FALSE (library->getSource (sourceId)->hasStatus (SourceStatus::HasContent));
    // A callback may still be renaming the last file when the lists are empty.
    EXPECT_TRUE (waitFor ([&]
                          { return stagedLeftovers().empty(); }))
        << stagedLeftovers();
}

// The file name from the server never leads out of the staging folder, and a
// target outside the pack's folder is refused.
TEST_F (ProductDownloadServiceTest, ServerNamesAndOutsideTargetsNeverEscape)
{
    const auto outside = temp / "outside.wav";
    // The row names a path inside the pack while the item below carries the outside target, so the
    // two disagree on purpose and the item's path is the one put to the test.
    const auto id = addFile (sourceId, packRoot.getChildFile ("x.wav"), DownloadStatus::remote);
    server.setReply ("/s/evil", "evil");
    // The size of 4 matches the body "evil", so a length mismatch cannot be what makes this
    // download fail.
    auto item = std::make_shared<AudioLibraryItem> (*favourites, id, "../../../evil", outside, sourceId, 4, 0, server.baseUrl() + "/s/evil", juce::String());
    items.push_back (item);
    scheduler->downloadSample (item, productId);

    ASSERT_TRUE (waitFor ([&]
                          { auto t = taskFor (item->getDownloadUrl());
                            return t != nullptr && t->state == taskError; }));
    EXPECT_FALSE (outside.exists());
    expectSettled();
    EXPECT_EQ (temp.get().getParentDirectory().getChildFile ("evil").exists(), false);
}

TEST_F (ProductDownloadServiceTest, AnArchiveIsDownloadedExpandedAndTheWholePackCommitted)
{
    const auto a = addFile (sourceId, packRoot.getChildFile ("a.wav"), DownloadStatus::remote);
    const auto b = addFile (sourceId, packRoot.getChildFile ("Loops/b.wav"), DownloadStatus::remote);
    ZipWriter zip;
    zip.add ("Deep House/a.wav", "aaaa");
    // A metadata entry that must be left out: the file list checked below has room for the two
    // samples only.
    zip.add ("__MACOSX/Deep House/._a.wav", "junk");
    zip.add ("Deep House/Loops/b.wav", "bb");
    server.setReply ("/zips/pack.zip", zip.buildString());

    // The row is there as soon as the call returns, so the queued state can be checked before
    // messages are pumped. The task pointer is kept because the row may be swept once it has
    // finished.
    scheduler->downloadPackZip (productId, "pack.zip");
    auto task = taskFor (archiveUrl ("pack.zip"));
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->state.load(), archiveQueued);
    EXPECT_EQ (task->sourceId, sourceId);
    EXPECT_EQ (task->name, "pack.zip");
    EXPECT_TRUE (scheduler->isProductBusy (productId));

    ASSERT_TRUE (waitFor ([&]
                          { return task->state == taskFinished; }));
    // The task finishes when the files are on disk; the database follows with the commit. Reading
    // the rows after the first wait alone could still find 5.
    ASSERT_TRUE (waitFor ([&]
                          { return expansionsCommitted == 1; }));
    // The zip's top folder has the same name as the pack folder and is dropped: "Deep House/a.wav"
    // lands as a.wav, not as Deep House/a.wav.
    EXPECT_EQ (packFiles(), "Loops/b.wav=2|a.wav=4");
    EXPECT_EQ (status (a), 6);
    EXPECT_EQ (status (b), 6);
    EXPECT_EQ (library->getSource (sourceId)->getStatus() & 0x300, 0x300);
    // The staged archive is removed after a successful expansion. If it stayed, the next request
    // for the same URL would expand it again instead of downloading.
    EXPECT_FALSE (archiveFile ("pack.zip").exists());
    EXPECT_FALSE (scheduler->isProductBusy (productId));
    expectSettled();
}

TEST_F (ProductDownloadServiceTest, AnArchiveFailingThreeTimesEndsInErrorAndFreesTheSlot)
{
    server.setReply ("/zips/bad.zip", "x", StoreTestServer::Fault::status404);
    ZipWriter zip;
    // This zip has no top folder, and its entry still lands directly in the pack as a.wav.
    zip.add ("a.wav", "aaaa");
    server.setReply ("/zips/good.zip", zip.buildString());

    scheduler->downloadPackZip (productId, "good.zip");
    scheduler->downloadPackZip (productId, "bad.zip"); // newest first

    ASSERT_TRUE (waitFor ([&]
                          { auto t = taskFor (archiveUrl ("bad.zip"));
                            return t != nullptr && t->state == taskError; }));
    EXPECT_EQ (server.requestsTo ("/zips/bad.zip").size(), 3u);
    // The good archive was queued behind the failing one, so its commit shows that the failure
    // gave up the download slot.
    ASSERT_TRUE (waitFor ([&]
                          { return expansionsCommitted == 1; }));
    EXPECT_EQ (packFiles(), "a.wav=4");
    // The error row stays until it is cancelled.
    auto bad = taskFor (archiveUrl ("bad.zip"));
    ASSERT_NE (bad, nullptr);
    scheduler->cancelDownload (bad);
    EXPECT_EQ (taskFor (archiveUrl ("bad.zip")), nullptr);
}

// An archive announced bigger than the disk is refused before a byte is
// written, and the refusal is an error, never a success.
TEST_F (ProductDownloadServiceTest, AnArchiveBiggerThanTheDiskIsRefusedUnwritten)
{
    server.setReply ("/zips/vast.zip", "", StoreTestServer::Fault::vastAnnounced);
    scheduler->downloadPackZip (productId, "vast.zip");
    auto task = taskFor (archiveUrl ("vast.zip"));
    ASSERT_TRUE (waitFor ([&]
                          { return task->state == taskError; }));
    // The refusal is handled like other failed attempts and tried three times before the row shows
    // the error.
    EXPECT_EQ (server.requestsTo ("/zips/vast.zip").size(), 3u);
    EXPECT_TRUE (waitFor ([&]
                          { return stagedLeftovers().empty(); }))
        << stagedLeftovers();
    EXPECT_EQ (expansionsCommitted, 0);
}

// An archive that cannot be read ends in error, marks nothing downloaded and
// is deleted: the next request fetches it anew (the server now has a good
// one) instead of expanding the same bad file again. Views waiting on the
// product hear of its end without anything else happening.
TEST_F (ProductDownloadServiceTest, ADamagedArchiveIsDeletedAndARetryFetchesItAnew)
{
    struct TaskMessages : juce::ChangeListener
    {
        explicit TaskMessages (ProductDownloadService& s) : service (s) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            // Counts only messages that arrive when the product is already free. A message sent
            // before the state changed would leave a waiting view showing the product as busy, and
            // would leave this counter at 0.
            if (! service.isProductBusy (productId))
                ++notBusy;
        }
        ProductDownloadService& service;
        int notBusy = 0;
    } messages (*scheduler);
    // Task messages have their own listener list, apart from the change messages that the fixture
    // commits on.
    scheduler->addTaskListener (&messages);

    const auto a = addFile (sourceId, packRoot.getChildFile ("a.wav"), DownloadStatus::remote);
    ZipWriter zip;
    zip.add ("a.wav", "aaaa");
    zip.add ("b.wav", "bbbb");
    // The transfer of the shortened archive succeeds, and the damage shows only when it is read.
    // That is why it costs one request and not three: the total of 2 at the end is one for each
    // downloadPackZip call.
    server.setReply ("/zips/cut.zip", zip.buildString (30));

    scheduler->downloadPackZip (productId, "cut.zip");
    auto task = taskFor (archiveUrl ("cut.zip"));
    ASSERT_TRUE (waitFor ([&]
                          { return task->state == taskError; }));
    EXPECT_TRUE (waitFor ([&]
                          { return scheduler->isIdle(); }));
    EXPECT_TRUE (waitFor ([&]
                          { return messages.notBusy > 0; }));
    EXPECT_FALSE (archiveFile ("cut.zip").exists());
    EXPECT_EQ (status (a), 5);
    EXPECT_FALSE (library->getSource (sourceId)->hasStatus (SourceStatus::FullyDownloaded));
    EXPECT_EQ (expansionsCommitted, 0);

    server.setReply ("/zips/cut.zip", zip.buildString());
    // Removes the error row first, because the second request has the same URL and therefore the
    // same task id.
    scheduler->cancelDownload (task);
    scheduler->downloadPackZip (productId, "cut.zip");
    ASSERT_TRUE (waitFor ([&]
                          { return expansionsCommitted == 1; }));
    EXPECT_EQ (server.requestsTo ("/zips/cut.zip").size(), 2u);
    EXPECT_EQ (packFiles(), "a.wav=4|b.wav=4");
    // The listener is a local of this test and the scheduler lives until TearDown, so it has to be
    // unregistered before the test body ends.
    scheduler->removeTaskListener (&messages);
}

TEST_F (ProductDownloadServiceTest, AnArchiveAlreadyDownloadedIsOnlyExpanded)
{
    ZipWriter zip;
    zip.add ("a.wav", "aaaa");
    const auto bytes = zip.build();
    // Placed under the name derived from the URL, the file stands for a finished download. The
    // server is given no reply for it, so a request would fail as well as be counted.
    archiveFile ("there.zip").replaceWithData (bytes.getData(), bytes.getSize());

    scheduler->downloadPackZip (productId, "there.zip");
    auto task = taskFor (archiveUrl ("there.zip"));
    ASSERT_NE (task, nullptr);
    // The row starts at expansionQueued and skips the archiveQueued state that an archive still to
    // be fetched begins with.
    EXPECT_EQ (task->state.load(), expansionQueued);
    scheduler->downloadPackZip (productId, "there.zip"); // one expansion is enough

    ASSERT_TRUE (waitFor ([&]
                          { return expansionsCommitted == 1; }));
    EXPECT_EQ (task->state.load(), taskFinished);
    EXPECT_EQ (server.requests().size(), 0u);
    EXPECT_TRUE (waitFor ([&]
                          { return scheduler->isIdle(); }));
}

TEST_F (ProductDownloadServiceTest, CancelsStopTheirTaskAndLeaveTheDatabaseHonest)
{
    // A running sample: back to remote, its end ignored.
    auto running = addSample ("running.wav", "data", StoreTestServer::Fault::stall);
    scheduler->downloadSample (running, productId);
    // Waits for both the slot and the request at the server, so the cancel hits a transfer that is
    // truly under way and not one still being set up.
    ASSERT_TRUE (waitFor ([&]
                          { return scheduler->getRunningSampleCount() == 1 && requestsUnder ("/s/") == 1; }));
    scheduler->cancelSampleDownload (running);
    // These checks use no wait: the cancel itself must reset the item, remove the row and free the
    // slot before it returns.
    EXPECT_EQ (running->getDownloadStatus(), DownloadStatus::remote);
    EXPECT_EQ (status (running->getListId()), 5);
    EXPECT_EQ (taskFor (running->getDownloadUrl()), nullptr);
    EXPECT_EQ (scheduler->getRunningSampleCount(), 0);

    // A running archive.
    server.setReply ("/zips/slow.zip", "zip", StoreTestServer::Fault::stall);
    scheduler->downloadPackZip (productId, "slow.zip");
    ASSERT_TRUE (waitFor ([&]
                          { return requestsUnder ("/zips/") == 1; }));
    // The request may reach the server before the row shows the download, so the state is waited
    // for too. Cancelling earlier would test a queued archive instead.
    ASSERT_TRUE (waitFor ([&]
                          { auto t = taskFor (archiveUrl ("slow.zip"));
                            return t != nullptr && t->state == archiveDownloading; }));
    scheduler->cancelZipDownload();
    EXPECT_EQ (taskFor (archiveUrl ("slow.zip")), nullptr);
    EXPECT_FALSE (scheduler->isProductBusy (productId));

    // A queued expansion.
    ZipWriter zip;
    zip.add ("q.wav", "q");
    const auto bytes = zip.build();
    // A zip planted in the staging folder needs no download, so its row begins as an expansion
    // waiting for its turn.
    archiveFile ("queued.zip").replaceWithData (bytes.getData(), bytes.getSize());
    scheduler->downloadPackZip (productId, "queued.zip");
    auto queued = taskFor (archiveUrl ("queued.zip"));
    ASSERT_NE (queued, nullptr);
    scheduler->cancelQueuedExtraction (queued);
    EXPECT_EQ (taskFor (archiveUrl ("queued.zip")), nullptr);
    EXPECT_FALSE (scheduler->isProductBusy (productId));

    // A running expansion, stopped half-way: the archive stays, nothing is marked.
    ZipWriter big;
    // Twenty thousand small entries make the expansion long enough to be caught after its progress
    // has left 0 and before it reaches 1.
    for (int i = 0; i < 20000; ++i)
        big.add ("f/" + juce::String (i), "x");
    const auto bigBytes = big.build();
    archiveFile ("big.zip").replaceWithData (bigBytes.getData(), bigBytes.getSize());
    scheduler->downloadPackZip (productId, "big.zip");
    auto expanding = taskFor (archiveUrl ("big.zip"));
    // The enumerator is written with its namespace because the local variable of the same name
    // hides it.
    ASSERT_TRUE (waitFor ([&]
                          { return expanding->state == vexa::expanding && expanding->progress > 0.0f; }));
    scheduler->cancelExtraction();
    EXPECT_EQ (taskFor (archiveUrl ("big.zip")), nullptr);
    EXPECT_TRUE (archiveFile ("big.zip").existsAsFile());
    // The kept pointer still reads the cancelled task. Progress below 1 shows that the work
    // stopped part-way and was not just hidden by removing the row.
    EXPECT_LT (expanding->progress.load(), 1.0f);
    EXPECT_NE (expanding->state.load(), taskFinished);

    // Released only now, so the held answers reach tasks that are already cancelled. The checks
    // that follow prove that such a late end neither places the file nor changes its row.
    server.releaseStalls();
    EXPECT_TRUE (waitFor ([&]
                          { return scheduler->isIdle(); }));
    EXPECT_FALSE (running->getFile().exists());
    EXPECT_EQ (status (running->getListId()), 5);
    EXPECT_EQ (expansionsCommitted, 0);
    EXPECT_FALSE (library->getSource (sourceId)->hasStatus (SourceStatus::FullyDownloaded));
}

// The download-all row first, running tasks by descending id, then the rest
// by ascending id.
TEST_F (ProductDownloadServiceTest, ASampleCancelledWhileWaitingForASlotNeverDownloads)
{
    // Fills the slots from the service's own limit, so the next sample has to wait even if that
    // limit is changed.
    for (int i = 0; i < ProductDownloadService::maxRunningSamples; ++i)
        scheduler->downloadSample (addSample ("busy" + juce::String (i) + ".wav", "data", StoreTestServer::Fault::stall), productId);
    ASSERT_TRUE (waitFor ([&]
                          { return requestsUnder ("/s/") == (size_t) ProductDownloadService::maxRunningSamples; }));

    // Shown as downloading from the moment it is queued, so it can be cancelled then.
    auto waiting = addSample ("waiting.wav", "data");
    scheduler->downloadSample (waiting, productId);
    ASSERT_TRUE (waiting->isDownloading());
    scheduler->cancelSampleDownload (waiting);
    EXPECT_EQ (waiting->getDownloadStatus(), DownloadStatus::remote);
    EXPECT_EQ (taskFor (waiting->getDownloadUrl()), nullptr);

    server.releaseStalls();
    ASSERT_TRUE (waitFor ([&]
                          { return scheduler->isIdle(); }));
    // Messages posted just before the scheduler went idle may still be queued. Handling them first
    // gives a late start or commit its chance to show before the checks.
    flushMessages();
    EXPECT_TRUE (server.requestsTo ("/s/waiting.wav").empty());
    EXPECT_EQ (waiting->getDownloadStatus(), DownloadStatus::remote);
    EXPECT_EQ (status (waiting->getListId()), 5);
    EXPECT_FALSE (waiting->getFile().exists());
}

TEST_F (ProductDownloadServiceTest, TaskStatesListTheDownloadAllRowThenRunningThenTheRest)
{
    // The samples are only registered here. Starting them is left to the download-all run, so that
    // its row and its count appear in the list.
    for (int i = 0; i < 9; ++i)
        addSample ("q" + juce::String (i) + ".wav", "data", StoreTestServer::Fault::stall);

    // This item is in neither the database nor items. It is there to leave one error row behind,
    // which has to sort after the running ones.
    auto refusedItem = std::make_shared<AudioLibraryItem> (*favourites, 999999, "r.wav", packRoot.getChildFile ("r.wav"), sourceId, 1, 0,
                                                           StoreTestServer::refusedUrl() + "/r.wav", juce::String());
    scheduler->downloadSample (refusedItem, productId);
    ASSERT_TRUE (waitFor ([&]
                          { auto t = taskFor (refusedItem->getDownloadUrl());
                            return t != nullptr && t->state == taskError; }));

    scheduler->downloadAllSamples (productId);
    // Nine samples and six slots leave three in the queue.
    ASSERT_TRUE (waitFor ([&]
                          { return requestsUnder ("/s/") == 6 && scheduler->getDownloadAllRemaining() == 3; }));
    ASSERT_TRUE (waitFor ([&]
                          { auto rows = scheduler->getTaskStates();
                            // Eight rows are the download-all row, six running samples and the
                            // refused one. Checking the first and last running positions makes
                            // sure that all six have left their queued state.
                            return rows.size() == 8 && rows[1]->state == sampleDownloading && rows[6]->state == sampleDownloading; }));

    const auto rows = scheduler->getTaskStates();
    EXPECT_EQ (rows[0]->state.load(), downloadAllRow);
    // The row's name carries the number of samples still to be fed, as text.
    EXPECT_EQ (rows[0]->name, "3");
    EXPECT_EQ (rows[0]->id, 0);
    // Compares neighbours, from rows 1 and 2 up to rows 5 and 6, which covers the six running rows
    // and stops before the error row.
    for (size_t i = 1; i < 6; ++i)
        EXPECT_GT (rows[i]->id, rows[i + 1]->id);
    EXPECT_EQ (rows[7]->state.load(), taskError);
}

TEST_F (ProductDownloadServiceTest, DownloadAllFeedsAtMostTheFreeSlotsPausesAndCancels)
{
    for (int i = 0; i < 10; ++i)
        addSample ("d" + juce::String (i) + ".wav", "data", StoreTestServer::Fault::stall);

    scheduler->downloadAllSamples (productId);
    // Straight after the start the count reads -1, which keeps a run that has not yet been counted
    // apart from the 0 of no run. Once six of the ten are fed it reads 4.
    EXPECT_EQ (scheduler->getDownloadAllRemaining(), -1);
    scheduler->downloadAllSamples (productId); // one run at a time
    ASSERT_TRUE (waitFor ([&]
                          { return requestsUnder ("/s/") == 6 && scheduler->getDownloadAllRemaining() == 4; }));
    EXPECT_EQ (scheduler->getDownloadAllProductId(), productId);

    // Paused first, to show that cancelling also clears the pause; otherwise the next run would
    // start paused and feed nothing.
    scheduler->togglePause();
    EXPECT_TRUE (scheduler->isPaused());
    scheduler->cancelDownloadAllQueue();
    EXPECT_FALSE (scheduler->isPaused());
    EXPECT_EQ (scheduler->getDownloadAllRemaining(), 0);
    EXPECT_EQ (scheduler->getDownloadAllProductId(), ProductDownloadService::noProduct);
    // The cancel reaches beyond the queue: the six samples already running give up their slots
    // too.
    EXPECT_EQ (scheduler->getRunningSampleCount(), 0);
    EXPECT_EQ (scalar ("SELECT count(*) FROM samples_to_download"), 0);

    server.releaseStalls();
    EXPECT_TRUE (waitFor ([&]
                          { return scheduler->isIdle(); }));
    EXPECT_EQ (packFiles(), "");
    // No row may differ from remote, neither the six that were started nor the four that were not.
    EXPECT_EQ (scalar ("SELECT count(*) FROM files WHERE status <> 5"), 0);
}

TEST_F (ProductDownloadServiceTest, DownloadAllDrainsThePackAndMarksItFullyDownloaded)
{
    // Fifteen samples need more than the six slots can take at once, so the run completes only if
    // freed slots are filled again from the change callback.
    for (int i = 0; i < 15; ++i)
        addSample ("d" + juce::String (i) + ".wav", "data" + std::to_string (i));

    // The pause is set before the run exists and must still hold once it starts.
    scheduler->togglePause();
    scheduler->downloadAllSamples (productId);
    waitFor ([]
             { return false; },
             100);
    EXPECT_EQ (requestsUnder ("/s/"), 0u); // paused: nothing fed
    scheduler->togglePause();

    // The product id returns to noProduct when the run ends. The source's flag comes with a commit
    // and is waited for separately.
    ASSERT_TRUE (waitFor ([&]
                          { return scheduler->getDownloadAllProductId() == ProductDownloadService::noProduct; }));
    ASSERT_TRUE (waitFor ([&]
                          { return library->getSource (sourceId)->hasStatus (SourceStatus::FullyDownloaded); }));
    EXPECT_EQ (scalar ("SELECT count(*) FROM files WHERE status = 6"), 15);
    EXPECT_EQ (juce::StringArray::fromTokens (packFiles(), "|", {}).size(), 15);
    EXPECT_EQ (scheduler->getDownloadAllRemaining(), 0);
}

TEST_F (ProductDownloadServiceTest, MissingSourcesAreSkippedNeverFollowed)
{
    scheduler->downloadAllSamples (12345); // no source for it
    // The count is 0 and not -1, so no run was started for the unknown product.
    EXPECT_EQ (scheduler->getDownloadAllRemaining(), 0);

    auto item = addSample ("orphan.wav", "data", StoreTestServer::Fault::stall);
    scheduler->downloadSample (item, productId);
    ASSERT_TRUE (waitFor ([&]
                          { return requestsUnder ("/s/") == 1; }));
    // Removed while the transfer hangs, so the source is already gone when the sample's bytes
    // arrive and have to be placed.
    library->removeSource (sourceId);
    server.releaseStalls();

    ASSERT_TRUE (waitFor ([&]
                          { return scheduler->isIdle() && item->getDownloadStatus() == DownloadStatus::remote; }));
    EXPECT_FALSE (item->getFile().exists());
    EXPECT_EQ (status (item->getListId()), 5);

    // An archive of a product without a source is neither downloaded nor expanded anywhere.
    ZipWriter zip;
    zip.add ("a.wav", "a");
    // The server offers a sound archive, so the error below can only come from the missing source.
    server.setReply ("/zips/orphan.zip", zip.buildString());
    scheduler->downloadPackZip (productId, "orphan.zip");
    auto task = taskFor (archiveUrl ("orphan.zip"));
    ASSERT_TRUE (waitFor ([&]
                          { return task->state == taskError; }));
    EXPECT_EQ (expansionsCommitted, 0);
}

TEST_F (ProductDownloadServiceTest, PreviewsAreCachedAndAnsweredFromTheCache)
{
    // The sample body is left empty because this test fetches only the preview link.
    auto item = addSample ("p.wav", "");
    server.setReply ("/p/p.wav", "preview-bytes");
    const auto cached = getPreviewsFolder().getChildFile (SampleFile::previewNameFor (item->getPreviewUrl()));

    // False means that the preview is not in the cache and a fetch was queued; the queued flag
    // stays set until that fetch ends. The same call returns true further down, when the cached
    // file answers it.
    EXPECT_FALSE (scheduler->downloadPreview (item));
    EXPECT_TRUE (item->isPreviewQueued());
    ASSERT_TRUE (waitFor ([&]
                          { return ! item->isPreviewQueued(); }));
    EXPECT_FALSE (item->hasDownloadFailed());
    EXPECT_EQ (cached.loadFileAsString(), "preview-bytes");
    EXPECT_TRUE (scheduler->downloadPreview (item));
    // Still one request after the second call, so that answer came from the disk.
    EXPECT_EQ (server.requestsTo ("/p/p.wav").size(), 1u);

    // Neither a preview link nor a file: both flags at once.
    auto bare = std::make_shared<AudioLibraryItem> (*favourites, 5555, "bare.wav", packRoot.getChildFile ("bare.wav"), sourceId, 1, 0,
                                                    juce::String(), juce::String());
    EXPECT_FALSE (scheduler->downloadPreview (bare));
    EXPECT_TRUE (bare->isPreviewQueued());
    EXPECT_TRUE (bare->hasDownloadFailed());
}

// The preview cache keeps to its budget while previews arrive: the least
// recently used go, the new one stays.
TEST_F (ProductDownloadServiceTest, ThePreviewCacheIsTrimmedWhilePreviewsArrive)
{
    const auto folder = getPreviewsFolder();
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::days (30);
    for (int i = 0; i < 6; ++i)
    {
        const auto stale = folder.getChildFile ("stale" + juce::String (i) + ".ogg");
        {
            juce::FileOutputStream out (stale);
            // Seeking to the last byte and writing it gives a file of 10 MiB, that is 10485760
            // bytes, without writing the contents. Six of them make 60 MiB.
            out.setPosition (10 * 1024 * 1024 - 1);
            out.writeByte (1);
        }
        // Set after the inner block has closed the stream, so that the write cannot overwrite the
        // time. The files are one minute apart, with stale0 the least recently used and stale5 the
        // most.
        stale.setLastAccessTime (old + juce::RelativeTime::minutes (i));
    }

    auto item = addSample ("big.wav", "");
    // One byte more than the trim step, so that the arrival of this single preview is enough to
    // set off a trim.
    server.setReply ("/p/big.wav", std::string ((size_t) ProductDownloadService::previewTrimStepBytes + 1, 'p'));
    EXPECT_FALSE (scheduler->downloadPreview (item));
    ASSERT_TRUE (waitFor ([&]
                          { return ! item->isPreviewQueued(); }));
    EXPECT_FALSE (item->hasDownloadFailed());

    juce::int64 total = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.ogg"))
        total += f.getSize();
    EXPECT_LE (total, previewsBudgetBytes);
    EXPECT_TRUE (folder.getChildFile (SampleFile::previewNameFor (item->getPreviewUrl())).existsAsFile());
    // The oldest file goes and the youngest of the old ones stays, which shows both the order of
    // removal and that trimming stops once the budget is met instead of emptying the folder.
    EXPECT_FALSE (folder.getChildFile ("stale0.ogg").exists());
    EXPECT_TRUE (folder.getChildFile ("stale5.ogg").exists());
}

// Twenty instances' copies of one sample asking at once: the file is whole.
TEST_F (ProductDownloadServiceTest, TwentyCopiesOfOneSampleGiveOneWholeFile)
{
    const std::string body (300000, 'z');
    // Adds the row, the reply and the item that is checked later, but does not start a download
    // itself. The twenty requests come from the copies below.
    auto first = addSample ("shared.wav", body);

    for (int i = 0; i < 20; ++i)
    {
        // The copies are separate objects with the same id, target and link, so they all compete
        // for one task and one file.
        auto copy = std::make_shared<AudioLibraryItem> (*favourites, first->getListId(), "shared.wav", first->getFile(), sourceId,
                                                        (int64_t) body.size(), 0, first->getDownloadUrl(), first->getPreviewUrl());
        copy->setDownloadStatus (DownloadStatus::remote);
        items.push_back (copy);
        scheduler->downloadSample (copy, productId);
    }

    ASSERT_TRUE (waitFor ([&]
                          { return scheduler->isIdle() && status (first->getListId()) == 6; }));
    // Compares the contents as well as the size: writers mixing in one file could still leave
    // 300000 bytes.
    EXPECT_EQ (first->getFile().loadFileAsString().toStdString(), body);
    EXPECT_EQ (packFiles(), "Kicks/shared.wav=300000");
    // A callback may still be renaming the last file when the lists are empty.
    EXPECT_TRUE (waitFor ([&]
                          { return stagedLeftovers().empty(); }))
        << stagedLeftovers();
}

// Shutting down and destroying the scheduler while transfers hang: it
// returns, and nothing half-written is left in the pack.
TEST_F (ProductDownloadServiceTest, ShutdownWithTransfersRunningNeverHangs)
{
    // Eight samples put six into slots and leave two waiting, so the shutdown meets both kinds,
    // along with a running archive.
    for (int i = 0; i < 8; ++i)
        scheduler->downloadSample (addSample ("h" + juce::String (i) + ".wav", std::string (50000, 'h'), StoreTestServer::Fault::stall), productId);
    server.setReply ("/zips/hang.zip", "zip", StoreTestServer::Fault::stall);
    scheduler->downloadPackZip (productId, "hang.zip");
    ASSERT_TRUE (waitFor ([&]
                          { return requestsUnder ("/s/") == 6 && requestsUnder ("/zips/") == 1; }));

    // The stalls are still held at this point, so neither the shutdown nor the destruction can
    // rely on the server answering.
    scheduler->shutdown();
    EXPECT_FALSE (scheduler->isProductBusy (productId));
    // Done here because TearDown skips its own removal once the pointer is null.
    scheduler->removeChangeListener (this);
    scheduler.reset();

    EXPECT_EQ (packFiles(), "");
}

} // namespace vexa::test
