#pragma once

#include "online/JsonView.h"
#include "online/PackFileEntry.h"
#include "state/Product.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <vector>

namespace vexa
{

class FileSource;
class LibraryState;
class LocalDataService;
class MainLog;
class PackContentsFetcher;
class ProductLists;
class ThreadWithModal;

// Turns a store pack's contents into a library source before any of its audio
// is on disk: one remote file (status 5) per entry with its tags and sample
// settings, in a store-pack source whose folder is the pack's folder inside
// the download folder. Files the user's libraries already hold (same content
// hash) bind the pack to that library instead. Runs on the product-data job's
// thread; relies on the thread safety of the library register and the
// database service.
class PackSourceBuilder
{
public:
    struct Services
    {
        LibraryState& library;
        LocalDataService& data;
        ProductLists& products;
        MainLog& log;
    };

    explicit PackSourceBuilder (Services services);

    // The user's download folder, the parent of every pack folder.
    void setContentDownloadFolder (const juce::File& folder);
    // The store account's user name, read when a pack source is made.
    void setUserNameSource (std::function<juce::String()> userName);
    // The store's API host, e.g. "https://api.example", without a trailing slash.
    void setApiHost (const juce::String& host);

    // Asks the store for the contents of each archive of the product and adds
    // them; hides a product whose every archive answered "{}". A stop request
    // of the job is honoured between archives. The job's thread.
    void downloadProductData (const Product& product, ThreadWithModal* job, double start, double end);
    // The same for many products: their archives are asked several at once
    // and each product is added as its replies are in, in list order, its
    // progress an equal share of start to end. A stop request ends every
    // request in flight; the products added so far stay.
    void downloadProductsData (const std::vector<const Product*>& products, ThreadWithModal* job, double start, double end);

    // One reply: false when it held no contents array (nothing added, the
    // product stays unfetched).
    bool addPackFiles (const Product& product, const juce::String& reply);

    // An entry of the reply, or nothing when it cannot be placed safely in
    // the pack folder (a path that is empty or leaves the folder).
    static std::optional<PackFileEntry> parsePackContentsFile (const JsonView::Value& file);
    // The relative path as whole components joined by the platform separator:
    // slashes and backslashes both separate, empty and "." components go, and
    // on Windows the characters <>:"/?* are removed. Empty when a component is "..".
    static juce::String removeIllegalCharacters (const juce::String& path);
    static juce::String packContentsUrl (const juce::String& apiHost, const juce::String& archiveLink);
    // The folder of a pack inside the download folder, from the name the
    // server gave (root folder or title): cleaned as above, without control
    // characters, each component at most maxFolderNameBytes; "Pack <id>" when
    // nothing is left (empty, "..", "..\\..").
    static juce::String packFolderName (const juce::String& name, juce::int64 productId);
    static constexpr int maxFolderNameBytes = 120;

    static constexpr size_t batchSize = 1000;
    static constexpr int maxParallelRequests = 16;
    static constexpr size_t requestsAheadInProducts = 4 * (size_t) maxParallelRequests;

private:
    using Entries = std::vector<PackFileEntry>;
    using SourcePtr = std::shared_ptr<FileSource>;

    juce::File getPackFolder (const juce::String& folderName) const;
    SourcePtr makePackSource (const juce::File& folder, const Product& product, int fileCount);
    void createPackSource (const Entries& entries, const Product& product, const juce::String& folderName);
    void addArchiveToPackSource (const Entries& entries, const Product& product, const juce::String& folderName,
                                 const juce::String& root);
    void addFilesToSource (const Entries& entries, const Product& product, const SourcePtr& source);
    void addPackFiles (const Entries& entries, int sourceId, const juce::File& sourceRoot, const juce::File& baseFolder);
    void addPackFile (const PackFileEntry& entry, int sourceId, const juce::File& sourceRoot, const juce::File& baseFolder);
    void updateSourceCounts (FileSource& source, int fileCount, int analysedCount, int taggedCount);
    bool addProductReplies (const Product& product, PackContentsFetcher& fetcher, const std::vector<int>& tickets,
                            ThreadWithModal* job, double start, double share);
    void log (const juce::String& text);

    Services services;
    // Set on the message thread, read on the job's.
    mutable std::mutex settingsLock;
    juce::File contentFolder;
    juce::String apiHost;
    std::function<juce::String()> userName;
    // Only the job's thread, during downloadProductsData.
    bool tagRecountDeferred = false;
};

} // namespace vexa
