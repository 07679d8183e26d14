/*
 * Turns the archive links of store products into sources and files of the library.
 * downloadProductsData queues the contents requests, addProductReplies takes the replies in link
 * order, and addPackFiles parses each one and sorts its entries by whether their hash is already
 * in the library. That split decides whether a source is created, joined or filled up; the entries
 * are then written in batches and the source's counts stored. tagRecountDeferred links the
 * outermost loop with updateSourceCounts, so that a run over several products counts tags once, at
 * its end.
 */
#include "online/PackSourceBuilder.h"

#include "database/LocalDataService.h"
#include "database/PackContentsItem.h"
#include "database/WriterSavepoint.h"
#include "online/DownloadFiles.h"
#include "online/PackContentsFetcher.h"
#include "online/ProductLists.h"
#include "platform/MainLog.h"
#include "platform/ThreadWithModal.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/SampleFile.h"
#include "state/SourceStatus.h"

#include <cstdlib>
#include <map>
#include <utility>

namespace vexa
{

namespace
{
    // A value's leading decimal number; 0 when there is none.
    double numberOf (const JsonView::Value& value, double fallback)
    {
        const auto text = value.toText().trim();
        // Only a missing member takes the fallback: without "peak" the result is 1.0, while a
        // "peak" that is null or has no digits reads as 0.
        if (value.getType() == JsonView::Type::invalid)
            return fallback;
        return text.getDoubleValue();
    }

    juce::int64 integerOf (const JsonView::Value& value)
    {
        const auto text = value.toText().trim().toStdString();
        if (text.empty())
            return 0;
        // Hashes use the whole unsigned range; keep their bits.
        if (text[0] == '-')
            return (juce::int64) std::strtoll (text.c_str(), nullptr, 10);
        // 18446744073709551615 becomes -1 here, which has the same 64 bits; the casts back to
        // unsigned in addPackFiles and addPackFile restore it.
        return (juce::int64) std::strtoull (text.c_str(), nullptr, 10);
    }

    bool flagOf (const JsonView::Value& value)
    {
        // The reply may carry a flag as a boolean, a word or a number: true, "TRUE" and 1 are set;
        // false, 0 and a missing member are not.
        if (value.getType() == JsonView::Type::boolean)
            return value.isTrue();
        const auto text = value.toText().trim();
        return text.equalsIgnoreCase ("true") || text.getDoubleValue() != 0.0;
    }
} // namespace

PackSourceBuilder::PackSourceBuilder (Services s)
    : services (s)
{
}

void PackSourceBuilder::setContentDownloadFolder (const juce::File& folder)
{
    contentFolder = folder;
}
void PackSourceBuilder::setUserNameSource (std::function<juce::String()> source)
{
    userName = std::move (source);
}
void PackSourceBuilder::setApiHost (const juce::String& host)
{
    apiHost = host;
}

// Rebuilds a path from its usable pieces, so "a\b//./c" becomes a, b and c joined by the
// platform's separator, with no leading one left to make it absolute. An empty result means that
// the path was refused or that nothing remained; callers must test for it.
juce::String PackSourceBuilder::removeIllegalCharacters (const juce::String& path)
{
    juce::StringArray kept;
    for (auto piece : juce::StringArray::fromTokens (path.replaceCharacter ('\\', '/'), "/", {}))
    {
#if JUCE_WINDOWS
        piece = piece.removeCharacters ("<>:\"/?*");
#endif
        // One ".." refuses the whole path instead of being skipped. The test follows the removal
        // above because on Windows ".?." turns into ".." only there.
        if (piece == "..")
            return {};
        if (piece.isEmpty() || piece == ".")
            continue;
        kept.add (DownloadFiles::shortenComponent (piece));
    }
    return kept.joinIntoString (juce::File::getSeparatorString());
}

// Makes a folder name that is never empty, cleaning each component again after
// removeIllegalCharacters. An empty name would make getPackFolder answer the download folder
// itself, and the pack would then take that folder as its root.
juce::String PackSourceBuilder::packFolderName (const juce::String& name, juce::int64 productId)
{
    juce::StringArray kept;
    for (const auto& component : juce::StringArray::fromTokens (removeIllegalCharacters (name), juce::File::getSeparatorString(), {}))
    {
        // No control characters or line breaks; blanks and dots at the ends
        // go too (Windows drops trailing ones, and "..." is no name).
        juce::String clean;
        for (auto p = component.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); c >= 0x20 && c != 0x7f && ! (c >= 0x80 && c < 0xa0) && c != 0x2028 && c != 0x2029)
                clean += c;
        clean = clean.trim().trimCharactersAtEnd (".").trim();
        // A leading tilde would make the framework read the name as the home folder.
        if (clean.startsWithChar ('~'))
            clean = "_" + clean.substring (1);
        // The limit is in UTF-8 bytes but whole characters are dropped, so a multi-byte letter is
        // not cut in half. Trimming inside the loop removes a blank that the cut leaves at the
        // end.
        while (clean.getNumBytesAsUTF8() > maxFolderNameBytes)
            clean = clean.dropLastCharacters (1).trimEnd();
        if (clean.isNotEmpty() && clean != "." && clean != "..")
            kept.add (clean);
    }

    // A name such as "../x" is refused above and leaves no components; for product 42 the folder
    // is then "Pack 42".
    if (kept.isEmpty())
        return "Pack " + juce::String (productId);
    return kept.joinIntoString (juce::File::getSeparatorString());
}

juce::String PackSourceBuilder::packContentsUrl (const juce::String& host, const juce::String& archiveLink)
{
    juce::String escaped;
    const auto utf8 = archiveLink.toStdString();
    for (const auto c : utf8)
    {
        // Made unsigned before the hex conversion: a negative char would widen to a long run of F
        // digits. The two UTF-8 bytes of "é" give "%C3%A9".
        const auto byte = (unsigned char) c;
        if (juce::CharacterFunctions::isLetterOrDigit ((char) byte) && byte < 0x80)
            escaped << (char) byte;
        else if (juce::String ("_-.~()").containsChar ((juce::juce_wchar) byte))
            escaped << (char) byte;
        else
            escaped << "%" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
    }
    // A plus sign is escaped above and put back here, so "a+b" stays "a+b". A "%2B" already in the
    // link is untouched, since its percent sign has become "%25" and the text now reads "%252B".
    return host + "/api/packcontents/?s3=" + escaped.replace ("%2B", "+");
}

// Reads one element of "contents" into an entry, or nothing when its path is unusable. Other bad
// values do not drop the file: negative sizes, tempos and lengths become 0, and missing members
// take their defaults.
std::optional<PackFileEntry> PackSourceBuilder::parsePackContentsFile (const JsonView::Value& file)
{
    PackFileEntry entry;
    entry.path = removeIllegalCharacters (file["filePath"].toText());
    if (entry.path.isEmpty())
        return std::nullopt;

    const auto pathName = entry.path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    const auto name = file["filename"].toText();
    // The name on disk: the server's file name only when it is one plain component.
    entry.name = removeIllegalCharacters (name) == name && name.isNotEmpty() ? name : pathName;

    entry.fileSize = juce::jmax ((juce::int64) 0, file["fileSize"].toText().trim().getLargeIntValue());
    entry.downloadUrl = file["s3UriLocation"].toText();
    entry.previewUrl = file["previewUri"].toText();

    const auto meta = file["meta"];
    entry.tempo = juce::jmax (0.0, numberOf (meta["bpm"], 0.0));
    entry.length = juce::jmax (0.0, numberOf (meta["length"], 0.0));
    const auto key = (int) integerOf (meta["key"]);
    // A key outside firstKey to lastKey is stored as 0 rather than passed on.
    entry.key = key >= SampleFile::firstKey && key <= SampleFile::lastKey ? key : 0;
    entry.hash = integerOf (meta["hash"]);
    entry.loop = flagOf (meta["loop"]);
    entry.peak = numberOf (meta["peak"], 1.0);

    // Anything but an array leaves the list empty; the file is kept without tags.
    if (const auto tags = file["tags"]; tags.isArray())
        for (const auto& tag : tags.elements())
            entry.tagHashes.push_back (integerOf (tag["taghash"]));

    return entry;
}

juce::File PackSourceBuilder::getPackFolder (const juce::String& folderName) const
{
    std::scoped_lock guard (settingsLock);
    return contentFolder.getChildFile (folderName);
}

void PackSourceBuilder::downloadProductData (const Product& product, ThreadWithModal* job, double start, double end)
{
    downloadProductsData ({ &product }, job, start, end);
}

void PackSourceBuilder::downloadProductsData (const std::vector<const Product*>& products, ThreadWithModal* job,
                                              double start, double end)
{
    PackContentsFetcher fetcher (maxParallelRequests);
    // Read once, so every request of this run goes to the same host even if the setting changes
    // meanwhile.
    const auto host = [this]
    {
        std::scoped_lock guard (settingsLock);
        return apiHost;
    }();
    // The requests run ahead of the adding by a bounded number of products,
    // so the replies waiting to be added stay few.
    std::vector<std::vector<int>> tickets (products.size());
    size_t requested = 0;
    // Continues where the last call stopped, so each link is requested once. The tickets of a
    // product stay in the order of its links, which is the order addProductReplies takes them in.
    const auto requestUpTo = [&] (size_t limit)
    {
        for (; requested < std::min (limit, products.size()); ++requested)
            for (const auto& link : products[requested]->archiveLinks)
            {
                const auto url = packContentsUrl (host, link);
                log ("ProductDownloadService::downloadProductData requesting " + MainLog::linkForLog (url));
                tickets[requested].push_back (fetcher.fetch (url));
            }
    };

    // The tags' use counts are counted once for the lot: counting them
    // after every pack makes many packs take quadratic time.
    tagRecountDeferred = products.size() > 1;
    // The exchange clears the flag and makes a second call do nothing. With a single product the
    // flag was not set, because updateSourceCounts has then recounted by itself.
    const auto recountOnce = [this]
    {
        if (std::exchange (tagRecountDeferred, false))
            services.data.fileTags().recountTagUsage();
    };

    // Each product gets an equal slice of the progress range: from 0 to 1 with 4 products a slice
    // is 0.25, and the third product starts at 0.5.
    const auto share = products.empty() ? 0.0 : (end - start) / (double) products.size();
    for (size_t p = 0; p < products.size(); ++p)
    {
        // requestsAheadInProducts must be at least 1: otherwise the tickets of product p would
        // still be missing when its replies are taken just below.
        requestUpTo (p + requestsAheadInProducts);
        if (! addProductReplies (*products[p], fetcher, tickets[p], job, start + share * (double) p, share))
        {
            // Cancelling comes first, so requests nobody will take end while the tags are counted.
            // The recount is still needed on a stop, because products before this one may have
            // been added.
            fetcher.cancelAll();
            recountOnce();
            return;
        }
    }
    recountOnce();
}

// Answers false only when the job was told to stop, which ends the whole run. A reply that failed
// or could not be stored is passed over, and the next one is taken.
bool PackSourceBuilder::addProductReplies (const Product& product, PackContentsFetcher& fetcher, const std::vector<int>& tickets,
                                           ThreadWithModal* job, double start, double share)
{
    log ("ProductDownloadService::downloadProductData for " + MainLog::escaped (product.title));

    const auto n = (int) tickets.size();
    // One reply's part of the slice: 0.25 shared by 2 archives gives 0.125 each, half shown when
    // the reply is in and half when its files are stored.
    const auto part = n > 0 ? share / n : 0.0;
    auto progress = start;
    int empty = 0;

    const auto showProgress = [&]
    {
        if (job != nullptr && ! job->wasCancelled())
            job->setProgress (progress);
    };
    // Without a job there is nothing to ask, so the run goes on to its end.
    const auto shouldStop = [job] { return job != nullptr && job->threadShouldExit(); };

    for (int i = 0; i < n; ++i)
    {
        if (shouldStop())
            return false;

        if (job != nullptr)
            job->setStatusMessage (product.title + " : " + juce::String (i + 1) + " / " + juce::String (n));

        const auto reply = fetcher.take (tickets[(size_t) i], shouldStop);
        if (! reply)
            return false;

        // Only the literal "{}" counts as an empty pack. A failed request answers an empty text
        // instead, goes through addPackFiles, which finds no contents in it, and so neither hides
        // the product nor marks it downloaded.
        if (*reply != "{}")
        {
            progress += part / 2;
            showProgress();
            addPackFiles (product, *reply);
            services.data.lifecycle().checkJournalSize (true);
            progress += part / 2;
            showProgress();
        }
        else
        {
            ++empty;
            progress += part;
            showProgress();
        }
    }

    // One reply that is not "{}" is enough to keep the product shown. A product without links gets
    // here with 0 equal to 0 and is hidden.
    if (empty == n)
        services.products.hideProduct (product.id);
    return true;
}

bool PackSourceBuilder::addPackFiles (const Product& product, const juce::String& reply)
{
    // The document and its values point into this string, so it has to stay alive and unchanged
    // until the last entry is parsed.
    const auto utf8 = reply.toStdString();
    const JsonView document (utf8.data(), utf8.size());
    const auto top = document.root();

    const auto multiArchive = product.archiveLinks.size() > 1;
    // Each pack a folder of its own inside the download folder, never that
    // folder itself.
    const auto folderName = packFolderName (multiArchive ? product.title : top["rootFolder"].toText(), product.id);
    // With several archives the product's title names the common folder and each reply's
    // rootFolder becomes a subfolder of it, see below.
    const auto rootName = top["rootFolder"].toText();
    // Tested before packFolderName, which would turn an empty name into "Pack" and the product's
    // id and so invent a subfolder the reply does not have.
    const auto root = removeIllegalCharacters (rootName).isEmpty() ? juce::String() : packFolderName (rootName, product.id);

    const auto contents = top["contents"];
    if (! contents.isArray())
    {
        log ("ProductDownloadService::addPackFiles no contents for " + MainLog::escaped (product.title));
        return false;
    }

    Entries fresh, known;
    SourcePtr knownSource;
    bool oneSource = true, notMatching = false;
    int dropped = 0;

    for (const auto& file : contents.elements())
    {
        auto entry = parsePackContentsFile (file);
        if (! entry)
        {
            ++dropped;
            continue;
        }

        // With the title "Drums" and the rootFolder "Vol1", "kicks/a.wav" becomes
        // "Vol1/kicks/a.wav" inside "Drums", so equal paths in two differently named archives do
        // not collide.
        if (multiArchive && root.isNotEmpty())
            entry->path = root + juce::File::getSeparatorString() + entry->path;

        // Files without a hash never match another library's file.
        const auto sourceId = entry->hash != 0 ? services.data.files().findSourceIdByHash ((juce::uint64) entry->hash) : -1;

        if (sourceId < 0)
        {
            fresh.push_back (std::move (*entry));
            continue;
        }

        // A negative id meant a new file. Here an id of 0, or one the library has no source for,
        // drops the entry, so it counts neither as fresh nor as known.
        const auto source = sourceId > 0 ? services.library.getSource (sourceId) : nullptr;
        if (source == nullptr)
        {
            ++dropped;
            continue;
        }

        // The first known entry sets the source the others are compared with, and whether its
        // folder is named as this pack's would be.
        if (knownSource == nullptr && known.empty())
        {
            knownSource = source;
            notMatching = source->getRoot().getFileName() != folderName;
        }
        else if (knownSource != source)
        {
            oneSource = false;
        }

        known.push_back (std::move (*entry));
    }

    if (dropped > 0)
        log ("ProductDownloadService::addPackFiles skipped " + juce::String (dropped) + " entries of " + MainLog::escaped (product.title));

    try
    {
        // Three known files in one source with the pack's folder name and two fresh ones: only the
        // two are added, to that source. If the known ones are spread over sources or the folder
        // is named differently, a new source gets all five. If all five are known in such a place,
        // nothing is written, and the product still counts as downloaded below.
        if (! known.empty() && oneSource && ! notMatching)
        {
            addFilesToSource (fresh, product, knownSource);
        }
        else if (! known.empty() && ! fresh.empty())
        {
            auto all = std::move (fresh);
            all.insert (all.end(), std::make_move_iterator (known.begin()), std::make_move_iterator (known.end()));
            createPackSource (all, product, folderName);
        }
        else if (known.empty())
        {
            if (multiArchive)
                addArchiveToPackSource (fresh, product, folderName, root);
            else
                createPackSource (fresh, product, folderName);
        }
    }
    catch (const std::exception& e)
    {
        // The product stays unfetched and is asked again at the next fetch.
        log ("ProductDownloadService::addPackFiles " + MainLog::escaped (product.title) + ": " + juce::String (e.what()));
        return false;
    }

    services.products.markProductDownloaded (product.id);
    return true;
}

// Creates the source in the database first, because the library object is built with the source
// and root folder ids that this returns. The count n is stored before any file is, so callers add
// the files next.
PackSourceBuilder::SourcePtr PackSourceBuilder::makePackSource (const juce::File& folder, const Product& product, int n)
{
    // Calling an empty std::function would throw, so an unset source of the user name gives an
    // empty name.
    const auto user = userName ? userName() : juce::String();
    const auto [sourceId, rootFolderId] = services.data.sources().createSourceWithRoot (folder, product.title, n, n, product.id, user);

    FileSourceInfo info;
    info.fileCount = n;
    info.status = SourceStatus::UpToDate | SourceStatus::StorePack;
    info.productId = product.id;
    auto source = services.library.addSource (sourceId, folder, rootFolderId, product.title, info, true);
    services.data.sources().setSourceStatus (sourceId, info.status);
    return source;
}

void PackSourceBuilder::createPackSource (const Entries& entries, const Product& product, const juce::String& folderName)
{
    const auto folder = getPackFolder (folderName);
    const auto n = (int) entries.size();
    auto source = makePackSource (folder, product, n);
    if (source == nullptr)
        return;

    addPackFiles (entries, source->getId(), folder, folder);

    updateSourceCounts (*source, n, n, n);
}

void PackSourceBuilder::addArchiveToPackSource (const Entries& entries, const Product& product, const juce::String& folderName,
                                                const juce::String& root)
{
    const auto packFolder = getPackFolder (folderName);
    // The overlap is looked up for the archive's own subfolder where there is one, not for the
    // folder shared by all archives of the product.
    const auto archiveFolder = root.isEmpty() ? packFolder : packFolder.getChildFile (root);
    const auto overlapping = services.library.getSourcesOverlapping (archiveFolder);

    SourcePtr source;
    auto n = (int) entries.size();

    if (overlapping.empty())
    {
        source = makePackSource (packFolder, product, n);
    }
    else
    {
        // The archive joins the first overlapping source, and the stored total has to include what
        // that source holds: 120 files there and 30 entries here make 150.
        source = overlapping.front();
        n += source->getFileCount();
    }

    if (source == nullptr)
        return;

    // The paths are resolved against the pack's folder, while the source may have another root;
    // addPackFile refuses those that fall outside it.
    addPackFiles (entries, source->getId(), source->getRoot(), packFolder);

    updateSourceCounts (*source, n, n, n);
}

void PackSourceBuilder::addFilesToSource (const Entries& entries, const Product& product, const SourcePtr& source)
{
    // The known files were found in this source, so its own root serves as the base and the fresh
    // ones land beside them.
    addPackFiles (entries, source->getId(), source->getRoot(), source->getRoot());

    source->setProductId (product.id);
    services.data.sources().setSourceProductId (source->getId(), product.id);

    const auto k = (int) entries.size();
    // Only the fresh entries raise the counts; the known ones are already part of them.
    updateSourceCounts (*source, source->getFileCount() + k, source->getAnalysedCount() + k, source->getTaggedCount() + k);
}

void PackSourceBuilder::addPackFiles (const Entries& entries, int sourceId, const juce::File& sourceRoot, const juce::File& baseFolder)
{
    // Stored in name order: the indices on the names then grow at their
    // ends instead of at random places all over the file.
    std::vector<const PackFileEntry*> order;
    // Holds pointers to spare copying entries with their tag lists, so the entries must not be
    // moved or changed until the loop below is done.
    order.reserve (entries.size());
    for (const auto& entry : entries)
        order.push_back (&entry);
    // Stable, so names that differ only in case keep the order of the reply.
    std::stable_sort (order.begin(), order.end(), [] (const PackFileEntry* a, const PackFileEntry* b)
                      { return a->name.compareIgnoreCase (b->name) < 0; });

    // One transaction per batch: a commit per file would make a large pack
    // take minutes, one for the whole pack would hold the writer for long.
    for (size_t first = 0; first < order.size(); first += batchSize)
    {
        // Each batch has a savepoint of its own: with a batchSize of 500, 1200 entries would go in
        // as 500, 500 and 200. An exception leaves before commit() of its own batch, after the
        // earlier ones have had theirs.
        WriterSavepoint batch (services.data.writer(), "packFiles");
        const auto last = std::min (order.size(), first + batchSize);
        for (auto i = first; i < last; ++i)
            addPackFile (*order[i], sourceId, sourceRoot, baseFolder);
        batch.commit();
    }
}

void PackSourceBuilder::addPackFile (const PackFileEntry& entry, int sourceId, const juce::File& sourceRoot, const juce::File& baseFolder)
{
    const auto file = baseFolder.getChildFile (entry.path);
    // Cleaned paths never leave the base folder; a base outside the source
    // (an archive joined to a library elsewhere) is refused.
    if (! file.isAChildOf (sourceRoot))
    {
        log ("ProductDownloadService::addPackFile outside its library: " + MainLog::escaped (file.getFullPathName()));
        return;
    }

    const auto folder = file.getParentDirectory();

    PackContentsItem item;
    item.name = file.getFileName();
    // Relative to the source's root, not to the base folder: with the root "/p", "/p/a/b.wav" is
    // stored under "a" and "/p/b.wav" under ".".
    item.relativePath = folder == sourceRoot ? juce::String (".") : folder.getRelativePathFrom (sourceRoot);
    item.downloadLink = entry.downloadUrl;
    item.previewLink = entry.previewUrl;
    item.tempo = entry.tempo;
    item.length = entry.length;
    item.key = entry.key;
    item.hash = (uint64_t) entry.hash;
    item.loop = entry.loop;
    item.fileSize = entry.fileSize;
    item.tagHashes = entry.tagHashes;

    int fileId = -1;
    // Caught per file, so one entry that cannot be added costs only itself. Further up, the
    // exception would skip the batch's commit and end the whole reply in addPackFiles.
    try
    {
        fileId = services.data.files().addPackItem (item, sourceId, folder.getFullPathName());
    }
    catch (const std::exception& e)
    {
        log ("ProductDownloadService::addPackFile " + MainLog::escaped (file.getFullPathName()) + ": " + juce::String (e.what()));
        return;
    }

    // Without a file id there is nothing to attach the sample settings to.
    if (fileId == -1)
        return;

    // Tempo, key, length, loop and peak come from the reply; the filter, fade and gain values are
    // the same for every pack file.
    SampleSettings settings;
    settings.tempo = entry.tempo;
    settings.key = entry.key;
    settings.length = entry.length;
    settings.loop = entry.loop;
    settings.filters.lowPassCutoff = 140.0;
    settings.filters.lowPassResonance = 1.0;
    settings.filters.highPassCutoff = 0.0;
    settings.filters.highPassResonance = 1.0;
    settings.fadeIn = 0.0;
    settings.fadeOut = 0.0;
    settings.gain = 1.0;
    settings.peakLevel = entry.peak;
    services.data.sampleSettings().writeSampleMeta (fileId, settings);
}

void PackSourceBuilder::updateSourceCounts (FileSource& source, int fileCount, int analysedCount, int taggedCount)
{
    source.setFileCount (fileCount);
    source.setAnalysedCount (analysedCount);
    source.setTaggedCount (juce::jmin (fileCount, taggedCount));
    // The same cap as in memory, so both hold one figure: 10 files with 12 tagged are kept as 10
    // in either place.
    services.data.sources().storeFileCounts (source.getId(), fileCount, juce::jmin (fileCount, taggedCount));
    // In a run over several products recountOnce does this at the end. The folder counts below
    // concern this source alone and are renewed each time.
    if (! tagRecountDeferred)
        services.data.fileTags().recountTagUsage();
    services.data.folders().recountFolderFiles (source.getId());
}

void PackSourceBuilder::log (const juce::String& text)
{
    services.log.log (text);
}

} // namespace vexa
