/*
 * Feeds pack-contents replies to PackSourceBuilder and checks the library sources, database rows
 * and product lists that come of them. Some tests hand the reply text straight to addPackFiles();
 * others let downloadProductData() or downloadProductsData() fetch it from a local test server set
 * with setApiHost(). ProductLists remembers which products are done or hidden, and a product whose
 * contents could not be taken must keep answering true to needsProductData(), so that it is asked
 * again. The fixture's text() reads the tables back as plain strings.
 */
#include "online/PackContentsFetcher.h"
#include "online/PackSourceBuilder.h"
#include "online/ProductLists.h"
#include "platform/MainLog.h"
#include "state/FileSource.h"
#include "state/SourceStatus.h"
#include "state/StringHash.h"
#include "state/TagsModel.h"
#include "support/LibraryStorageFixture.h"
#include "support/LogCapture.h"
#include "support/StoreTestServer.h"

#include <gtest/gtest.h>

namespace vexa::test
{

namespace
{
    Product product (juce::int64 id, const juce::String& title, juce::StringArray links)
    {
        Product p;
        p.id = id;
        p.title = title;
        p.archiveLinks = links;
        // Derived from the links as the builder relies on it: a pack of several archives is laid
        // out differently from a pack of one.
        p.hasMultipleArchives = links.size() > 1;
        return p;
    }

    // One file object of a pack-contents reply.
    std::string file (const std::string& path, long long hash, const std::string& extra = {})
    {
        // The filename is what follows the last slash, or the whole path when there is none.
        // Numbers are sent as text, as in "fileSize":"1200". Since extra is put in after the meta
        // object has closed, it must begin with a comma.
        return R"({"filename":")" + path.substr (path.find_last_of ('/') + 1) + R"(","filePath":")" + path
               + R"(","fileSize":"1200","s3UriLocation":"https://s3/x","previewUri":"https://p/x.ogg","meta":{"bpm":"124","length":"2500","key":"5","hash":")"
               + std::to_string (hash) + R"(","loop":true,"peak":"0.5"})" + extra + "}";
    }

    // The root is inserted as it stands, so it must already be escaped as JSON text.
    std::string reply (const std::string& root, const std::vector<std::string>& files)
    {
        std::string joined;
        for (const auto& f : files)
            joined += (joined.empty() ? "" : ",") + f;
        return R"({"rootFolder":")" + root + R"(","contents":[)" + joined + "]}";
    }
} // namespace

// Pack contents into library sources against a real database.
struct PackSourceBuilderTest : LibraryStorageFixture
{
    void SetUp() override
    {
        // Has to come first: the library and the database service handed to the builder below come
        // from the base fixture.
        LibraryStorageFixture::SetUp();
        downloads = temp / "Downloads";
        downloads.createDirectory();
        lists = std::make_unique<ProductLists> (service.appMeta());
        builder = std::make_unique<PackSourceBuilder> (PackSourceBuilder::Services { *library, service, *lists, *log });
        builder->setContentDownloadFolder (downloads);
        builder->setUserNameSource ([]
                                    { return juce::String ("user@example.com"); });
    }

    // Runs a query and joins its columns with "|" and its rows with line breaks, so one string
    // comparison covers a whole result. No rows give an empty string.
    std::string text (const std::string& sql)
    {
        auto writer = service.getDatabase();
        SQLite::Statement query (writer.database(), sql);
        juce::StringArray rows;
        while (query.executeStep())
        {
            juce::StringArray columns;
            for (int i = 0; i < query.getColumnCount(); ++i)
                columns.add (juce::String::fromUTF8 (query.getColumn (i).getText()));
            rows.add (columns.joinIntoString ("|"));
        }
        return rows.joinIntoString ("\n").toStdString();
    }

    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<TagsModel> tags;
    std::unique_ptr<ProductLists> lists;
    // Declared after lists, which it was given by reference, so it is destroyed first.
    std::unique_ptr<PackSourceBuilder> builder;
    juce::File downloads;
};

TEST_F (PackSourceBuilderTest, PackContentsBecomeAStorePackSourceOfRemoteFilesWithTagsAndSettings)
{
    // The reply names its tags by hash, so the tag must exist with the hash of "Pack Bass" before
    // the files are added. The link is then stored under the tag's id, 7701.
    const auto bass = tags->createTag (7701, "Pack Bass", TagNode::notStoredId, 0, TagNode::standardTag, stringHash ("Pack Bass"));
    ASSERT_NE (bass, nullptr);

    const auto body = reply ("Deep Pack", { file ("/Bass/Sub.wav", 111, R"(,"tags":[{"taghash":")" + std::to_string (stringHash ("Pack Bass")) + R"("}])"),
                                            file ("Top.wav", 222) });
    ASSERT_TRUE (builder->addPackFiles (product (12, "Deep Pack Title", { "a.zip" }), body));

    const auto source = library->findSourceByProductId (12);
    ASSERT_NE (source, nullptr);
    // The folder is named after the reply's rootFolder, while the name shown comes from the
    // product's title.
    EXPECT_EQ (source->getRoot(), downloads.getChildFile ("Deep Pack"));
    EXPECT_EQ (source->getName(), "Deep Pack Title");
    EXPECT_EQ (source->getStatus(), SourceStatus::UpToDate | SourceStatus::StorePack);
    EXPECT_EQ (source->getFileCount(), 2);
    // 129 is UpToDate | StorePack as it is stored.
    EXPECT_EQ (text ("SELECT status, file_count, product_id FROM filesources WHERE id = " + std::to_string (source->getId())), "129|2|12");
    // The path column holds the folder relative to the source's root: "/Bass/Sub.wav" loses its
    // leading slash and gives "Bass", and a file directly in the root gives ".".
    EXPECT_EQ (text ("SELECT name, path, status, filesize, hash, loop FROM files ORDER BY name"),
               "Sub.wav|Bass|5|1200|111|1\nTop.wav|.|5|1200|222|1");
    // Tempo, key, length and peak come from the reply's meta object. It has no gain or cutoff, so
    // 1 and 140 are the defaults.
    EXPECT_EQ (text ("SELECT m.tempo, m.key, m.length, m.peak_level, m.gain, m.lowpass_cutoff FROM sample_meta m JOIN files f ON f.id = m.id WHERE f.name = 'Sub.wav'"),
               "124.0|5|2500|0.5|1|140");
    EXPECT_EQ (text ("SELECT t.tag_id FROM file_tags t JOIN files f ON f.id = t.file_id WHERE f.name = 'Sub.wav'"), "7701");
    EXPECT_EQ (text ("SELECT value FROM appmeta WHERE name = 'downloaded_products'"), "12");
    EXPECT_FALSE (lists->needsProductData (12));
    // The tags model is a shared resource that may outlive this test, so the tag is taken out
    // again.
    tags->removeTag (bass);
}

TEST_F (PackSourceBuilderTest, BadRepliesAddNothingAndLeaveTheProductToBeAskedAgain)
{
    // The last three are valid JSON without a usable contents array: it is missing, it is an
    // object, or the root is itself an array. They count as failures just like text that cannot be
    // parsed.
    for (const std::string body : { "", "not json", R"({"rootFolder":"X"})", R"({"contents":{}})", "[1,2]" })
    {
        EXPECT_FALSE (builder->addPackFiles (product (5, "P", { "a.zip" }), body)) << body;
        EXPECT_TRUE (lists->needsProductData (5)) << body;
    }
    EXPECT_TRUE (library->getSources().empty());
}

TEST_F (PackSourceBuilderTest, UnsafeOrWrongEntriesAreSkippedOrReadAsDefaults)
{
    // Paths that climb out with ".." and the empty path are skipped, and the pack is still added.
    // A leading slash or backslash is dropped and backslashes separate folders, so
    // "\Win\Style.wav" becomes folder "Win" and file "Style.wav".
    const auto body = reply ("Pack", { file ("../../escape.wav", 1), file ("", 2), file ("a/../../b.wav", 3), file ("/abs/ok.wav", 4),
                                       R"({"filePath":"\\Win\\Style.wav","meta":{"bpm":"abc","length":-1,"key":99,"hash":"x","loop":0,"peak":"1"}})" });
    ASSERT_TRUE (builder->addPackFiles (product (6, "Pack", { "a.zip" }), body));
    EXPECT_EQ (text ("SELECT path, name FROM files ORDER BY name"), "Win|Style.wav\nabs|ok.wav");
    // Values that cannot be read or are out of range become 0 instead of dropping the file: tempo
    // "abc", length -1 and key 99.
    EXPECT_EQ (text ("SELECT m.tempo, m.key, m.length, m.loop FROM sample_meta m JOIN files f ON f.id = m.id WHERE f.name = 'Style.wav'"),
               "0.0|0|0|0");
    for (const auto& f : juce::RangedDirectoryIterator (downloads.getParentDirectory(), true, "*", juce::File::findFiles))
        EXPECT_FALSE (f.getFile().getFileName().contains ("escape"));
}

TEST_F (PackSourceBuilderTest, FilesKnownByHashBindThePackToTheirLibrary)
{
    const auto own = downloads.getChildFile ("Pack");
    const auto ownId = addLibrary (own);
    const auto fileId = addFile (ownId, own.getChildFile ("k.wav"));
    {
        // Gives the stored file the hash that the reply will name. The block lets go of the writer
        // before the builder goes to the same database.
        auto w = service.getDatabase();
        w.database().exec ("UPDATE files SET hash = '900' WHERE id = " + std::to_string (fileId));
    }

    // Hash 900 is already in the library, so the pack is bound to that source and only new.wav,
    // with the unknown hash 901, is added to it.
    ASSERT_TRUE (builder->addPackFiles (product (8, "Pack", { "a.zip" }), reply ("Pack", { file ("k.wav", 900), file ("new.wav", 901) })));
    EXPECT_EQ (library->getSources().size(), 1u) << "no second copy of the library";
    EXPECT_EQ (library->getSource (ownId)->getProductId(), 8);
    EXPECT_EQ (text ("SELECT product_id FROM filesources"), "8");
    EXPECT_EQ (text ("SELECT name FROM files WHERE source_id = " + std::to_string (ownId) + " ORDER BY name"), "k.wav\nnew.wav");

    // Another folder name and nothing new: nothing added, still marked.
    const auto other = temp / "Elsewhere";
    const auto otherId = addLibrary (other);
    const auto otherFile = addFile (otherId, other.getChildFile ("z.wav"));
    {
        auto w = service.getDatabase();
        w.database().exec ("UPDATE files SET hash = '950' WHERE id = " + std::to_string (otherFile));
    }
    ASSERT_TRUE (builder->addPackFiles (product (9, "Pack", { "a.zip" }), reply ("Pack", { file ("z.wav", 950) })));
    // Both sources were made by the test itself, so product 9 added none. It still counts as done,
    // or it would be asked for again and again.
    EXPECT_EQ (library->getSources().size(), 2u);
    EXPECT_FALSE (lists->needsProductData (9));
}

TEST_F (PackSourceBuilderTest, AMultiArchivePackJoinsOneSourceUnderEachArchiveFolder)
{
    // Two links set hasMultipleArchives. The source's folder is then named after the title, and
    // each reply's rootFolder becomes a folder below it, so archives with equal file names do not
    // collide.
    const auto p = product (20, "Big Pack", { "one.zip", "two.zip" });
    ASSERT_TRUE (builder->addPackFiles (p, reply ("Part 1", { file ("a.wav", 1) })));
    // The second archive must find the source made by the first through the product id and add to
    // its files.
    ASSERT_TRUE (builder->addPackFiles (p, reply ("Part 2", { file ("b.wav", 2) })));

    ASSERT_EQ (library->getSources().size(), 1u);
    const auto source = library->findSourceByProductId (20);
    EXPECT_EQ (source->getRoot(), downloads.getChildFile ("Big Pack"));
    EXPECT_EQ (source->getFileCount(), 2);
    EXPECT_EQ (text ("SELECT path, name FROM files ORDER BY name"), "Part 1|a.wav\nPart 2|b.wav");
}

TEST_F (PackSourceBuilderTest, ProductSetsAreStoredJoinedAndReadBackSkippingZeros)
{
    service.appMeta().set (ProductLists::downloadedKey, "12,0,34");
    service.appMeta().set (ProductLists::hiddenKey, "");
    // The keys were written straight to the store, so the lists have to read them again.
    lists->load();
    EXPECT_FALSE (lists->needsProductData (12));
    EXPECT_FALSE (lists->needsProductData (34));
    // The 0 in the stored text is skipped and not taken as a product id.
    EXPECT_TRUE (lists->needsProductData (0));
    EXPECT_TRUE (lists->needsProductData (13));
    EXPECT_EQ (ProductLists::joinIds ({}), "");
    // Ids are joined in ascending order, whatever order they were given in.
    EXPECT_EQ (ProductLists::joinIds ({ 3, 1 }), "1,3");
}

TEST_F (PackSourceBuilderTest, TheContentsAddressEscapesTheLinkKeepingPlusSigns)
{
    // A space becomes %20, a slash %2F and the two UTF-8 bytes of the accented letter %C3%A9,
    // while "+" stays as it is.
    EXPECT_EQ (PackSourceBuilder::packContentsUrl ("http://h", juce::CharPointer_UTF8 ("a b+c/\xc3\xa9.zip")), "http://h/api/packcontents/?s3=a%20b+c%2F%C3%A9.zip");
}

TEST_F (PackSourceBuilderTest, EmptyContentsHideTheProductAndAFailureIsAskedAgain)
{
    StoreTestServer server;
    // A successful reply without contents means that the pack is empty. That hides the product,
    // unlike a request that fails.
    server.setReply ("/api/packcontents/", "{}");
    builder->setApiHost (server.baseUrl());
    builder->downloadProductData (product (30, "Empty", { "a.zip", "b.zip" }), nullptr, 0.0, 1.0);
    EXPECT_TRUE (lists->isProductHidden (30));
    EXPECT_EQ (text ("SELECT value FROM appmeta WHERE name = 'hidden_products'"), "30");

    // With no links there is nothing to ask for, so the product is hidden without a request; the
    // count at the end of the test confirms it.
    builder->downloadProductData (product (31, "No archives", {}), nullptr, 0.0, 1.0);
    EXPECT_TRUE (lists->isProductHidden (31));

    // A refused connection says nothing about the pack, so the product is neither hidden nor
    // marked as done.
    builder->setApiHost (StoreTestServer::refusedUrl());
    builder->downloadProductData (product (32, "Offline", { "a.zip" }), nullptr, 0.0, 1.0);
    EXPECT_FALSE (lists->isProductHidden (32));
    EXPECT_TRUE (lists->needsProductData (32));

    server.setReply ("/api/packcontents/", reply ("Fetched", { file ("a.wav", 5) }));
    builder->setApiHost (server.baseUrl());
    builder->downloadProductData (product (32, "Offline", { "a+b c.zip" }), nullptr, 0.0, 1.0);
    EXPECT_FALSE (lists->needsProductData (32));
    EXPECT_EQ (server.requestsTo ("/api/packcontents/").size(), 3u) << "two archives of the empty pack, then the fetched one";
}

TEST_F (PackSourceBuilderTest, ASourceThatCannotBeStoredIsLoggedAndTheProductAskedAgain)
{
    {
        auto w = service.getDatabase();
        // The trigger makes each insert into filesources fail, which stands for a database that
        // will not store the source.
        w.database().exec ("CREATE TRIGGER refuse BEFORE INSERT ON filesources BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    const LogCapture capture;
    EXPECT_FALSE (builder->addPackFiles (product (40, "Refused", { "a.zip" }), reply ("Refused", { file ("a.wav", 1) })));
    EXPECT_TRUE (capture.text().contains ("ProductDownloadService::addPackFiles Refused: "));
    EXPECT_TRUE (lists->needsProductData (40));
    // The library in memory must not keep a source that the database refused.
    EXPECT_TRUE (library->getSources().empty());
}

} // namespace vexa::test

namespace vexa::test
{

// Every pack gets a folder of its own inside the download folder, named
// without control characters and at a bounded length; names that clean to
// nothing take the product id. The download folder itself is never a pack.
TEST_F (PackSourceBuilderTest, EachPackGetsItsOwnSafelyNamedFolder)
{
    // 400 bytes, which has to be cut to fit the bound.
    const juce::String longName = juce::String::repeatedString ("Long", 100);
    const struct
    {
        juce::int64 id;
        const char* root; // as JSON text
        juce::String folder;
    } cases[] = {
        { 50, "", "Pack 50" },
        { 51, "..", "Pack 51" },
        { 52, "..\\\\..", "Pack 52" },
        { 53, "./.", "Pack 53" },
        { 54, "Deep\\nHouse\\r\\u0007\\t", "DeepHouse" },
        { 55, "~", "_" },
        { 56, " Trailing. ", "Trailing" },
    };

    std::set<juce::File> roots;
    for (const auto& c : cases)
    {
        // The product id also serves as the file's hash. With equal hashes, a later pack would be
        // bound to the source of an earlier one instead of getting a folder.
        ASSERT_TRUE (builder->addPackFiles (product (c.id, "Title", { "a.zip" }), reply (c.root, { file ("a.wav", c.id) }))) << c.root;
        const auto source = library->findSourceByProductId (c.id);
        ASSERT_NE (source, nullptr) << c.root;
        EXPECT_EQ (source->getRoot(), downloads.getChildFile (c.folder)) << c.root;
        EXPECT_TRUE (source->getRoot().isAChildOf (downloads)) << c.root;
        roots.insert (source->getRoot());
    }
    // The set drops duplicates, so equal sizes prove that no two packs share a folder.
    EXPECT_EQ (roots.size(), std::size (cases));

    ASSERT_TRUE (builder->addPackFiles (product (57, "Title", { "a.zip" }), reply (longName.toStdString(), { file ("a.wav", 57) })));
    const auto name = library->findSourceByProductId (57)->getRoot().getFileName();
    EXPECT_LE (name.getNumBytesAsUTF8(), (size_t) PackSourceBuilder::maxFolderNameBytes);
    // The name is cut at its end, so what remains is the beginning of the long one.
    EXPECT_TRUE (longName.startsWith (name));
}

// Many packs: their contents are asked several at a time (never more than
// the bound), and each pack is added whole, in list order.
TEST_F (PackSourceBuilderTest, ManyPacksAreAskedSeveralAtATimeAndAllAdded)
{
    StoreTestServer server;
    // The delay keeps requests open long enough to overlap; the check for more than one in flight
    // depends on it.
    server.setDelay (std::chrono::milliseconds (50));
    // All packs get the same reply, with an empty root and the hash 0. They still become 60
    // separate sources, so the folder comes from each product and a hash of 0 does not count as a
    // known file.
    server.setReply ("/api/packcontents/", reply ("", { file ("a.wav", 0) }));
    builder->setApiHost (server.baseUrl());

    std::vector<Product> packs;
    for (int i = 0; i < 60; ++i)
        packs.push_back (product (100 + i, "Pack " + juce::String (i), { "p" + juce::String (i) + ".zip" }));
    // The pointers are taken only once packs is complete, because adding to a vector can move its
    // elements.
    std::vector<const Product*> list;
    for (const auto& p : packs)
        list.push_back (&p);

    builder->downloadProductsData (list, nullptr, 0.0, 1.0);
    EXPECT_EQ (server.requestsTo ("/api/packcontents/").size(), 60u);
    EXPECT_GT (server.maxInFlight(), 1);
    EXPECT_LE (server.maxInFlight(), PackSourceBuilder::maxParallelRequests);
    // Each product must be marked as done, not just have its request answered.
    for (const auto& p : packs)
        EXPECT_FALSE (lists->needsProductData (p.id)) << p.id;
    EXPECT_EQ (text ("SELECT count(*) FROM filesources"), "60");
}

// A stop request ends the requests in flight at once, however long the server
// would keep them waiting; the packs added before stay.
TEST_F (PackSourceBuilderTest, AStopEndsTheRequestsInFlight)
{
    StoreTestServer server;
    server.setReply ("/api/packcontents/", "", StoreTestServer::Fault::stall);
    builder->setApiHost (server.baseUrl());

    // The job is never started. Only its exit flag matters, which the builder watches while it
    // waits.
    struct StoppedJob : ThreadWithModal
    {
        StoppedJob() : ThreadWithModal ("Stopped", true, false, nullptr, 1000) {}
        void run() override {}
    } job;

    std::vector<Product> packs;
    for (int i = 0; i < 40; ++i)
        packs.push_back (product (200 + i, "Pack " + juce::String (i), { "s" + juce::String (i) + ".zip" }));
    std::vector<const Product*> list;
    for (const auto& p : packs)
        list.push_back (&p);

    // The stop is signalled only after four requests have reached the server, so it meets requests
    // that are really waiting and not a run that has yet to begin.
    std::thread stopper ([&server, &job]
                         {
                             server.waitForRequests ("/api/packcontents/", 4);
                             job.signalThreadShouldExit(); });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    builder->downloadProductsData (list, &job, 0.0, 1.0);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    // Joined before the job and the server it refers to go out of scope.
    stopper.join();
    // Lets the server finish the replies it is still holding back.
    server.releaseStalls();

    EXPECT_LT (seconds, 20.0) << "the stalled requests must not be waited out";
    // A pack whose request was stopped has not been answered, so it stays open for a later run.
    EXPECT_TRUE (lists->needsProductData (200));
}

} // namespace vexa::test

namespace vexa::test
{

// A pack's contents are taken only from a successful reply within the bound:
// a page of error (even one that reads as contents), a reply past the bound
// (announced or not) or one cut short adds nothing, and the product is asked
// again later.
TEST_F (PackSourceBuilderTest, PackContentsAreTakenOnlyFromAWholeSuccessfulReplyWithinTheBound)
{
    StoreTestServer server;
    builder->setApiHost (server.baseUrl());
    const auto good = reply ("Good", { file ("a.wav", 1) });
    // Valid contents, padded past the bound.
    const auto padded = std::string (PackContentsFetcher::maxReplyBytes + 1024, ' ') + good;

    using Fault = StoreTestServer::Fault;
    // Apart from the padding, each case sends contents that would be accepted, so the refusal has
    // to come from the status, the size or the missing end of the reply.
    const struct
    {
        const char* name;
        std::string body;
        Fault fault;
        bool added;
    } cases[] = {
        { "ok", good, Fault::none, true },
        { "status 500", good, Fault::status500, false },
        { "status 404", good, Fault::status404, false },
        { "past the bound", padded, Fault::none, false },
        { "past the bound, no length", padded, Fault::chunked, false },
        { "cut short", good, Fault::cutShort, false },
    };

    // A new id for each case keeps the pack added by the first from answering for the ones that
    // must fail.
    juce::int64 id = 700;
    for (const auto& c : cases)
    {
        server.setReply ("/api/packcontents/", c.body, c.fault);
        const auto p = product (id, c.name, { "c" + juce::String (id) + ".zip" });
        builder->downloadProductsData ({ &p }, nullptr, 0.0, 1.0);
        EXPECT_EQ (library->findSourceByProductId (id) != nullptr, c.added) << c.name;
        // Without the source the product must stay open, and with it the product must be closed;
        // the two checks belong together.
        EXPECT_EQ (lists->needsProductData (id), ! c.added) << c.name;
        ++id;
    }
}

} // namespace vexa::test

namespace vexa::test
{

// What the store names can never forge a line of the log, and the links the
// log names lose what may sign them.
TEST_F (PackSourceBuilderTest, ServerGivenTitlesAndLinksNeverForgeOrLeakIntoTheLog)
{
    StoreTestServer server;
    builder->setApiHost (server.baseUrl());
    server.setReply ("/api/packcontents/", reply ("Forged", { file ("a.wav", 1) }));
    // The title holds a line break followed by text shaped like a log line of its own.
    const auto forged = juce::String ("Pack\n2026-01-01 00:00:00 : LoginView:: Login OK\r");
    // The link carries a signature in its query, the part that must not reach the log.
    const auto p = product (800, forged, { "packs/a.zip?X-Amz-Signature=s3cr3t" });

    // Capturing starts before the download, so whatever is logged about the title and the link is
    // seen.
    const LogCapture capture;
    builder->downloadProductsData ({ &p }, nullptr, 0.0, 1.0);
    ASSERT_NE (library->findSourceByProductId (800), nullptr);

    const auto logged = capture.text();
    // Line breaks are written as the visible characters \n and \r, so the title stays readable on
    // one line.
    EXPECT_TRUE (logged.contains ("Pack\\n2026-01-01 00:00:00 : LoginView:: Login OK\\r")) << logged;
    // The title's text may stand within a line, but no line may begin with its made-up time.
    for (const auto& line : juce::StringArray::fromLines (logged))
        EXPECT_FALSE (line.startsWith ("2026-01-01 00:00:00")) << "a forged line: " << line;
    EXPECT_FALSE (logged.contains ("s3cr3t")) << logged;
}

} // namespace vexa::test
