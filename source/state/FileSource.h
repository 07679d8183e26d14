#pragma once

#include "state/SourceStatus.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace vexa
{

// One library source: a root folder the user added or a store pack in the
// download folder. Owned through shared pointers by LibraryState. Any thread:
// every field is read and written on its own, and each write sends an
// asynchronous change message.
class FileSource : public juce::ChangeBroadcaster
{
public:
    enum SortFields : int
    {
        SortByName = 0,
        SortByOrder = 1,
        SortByRegistration = 2
    };

    static constexpr int noRootFolder = -1;

    FileSource (int id, const juce::File& root, std::int64_t productId, const juce::String& name, int rootFolderId,
                int status, int fileCount, int taggedCount, int analysedCount, int order);
    ~FileSource() override;

    int getId() const noexcept { return id; }

    juce::File getRoot() const;
    void setPath (const juce::File& newRoot);

    juce::String getName() const;
    void setName (const juce::String& newName);

    int getStatus() const noexcept { return status.load(); }
    bool hasStatus (int bits) const noexcept { return (status.load() & bits) != 0; }
    void setStatus (int newStatus);
    // Sets or clears some bits without touching the others.
    void setStatusBits (int bits, bool shouldBeSet);
    bool isStorePack() const noexcept { return hasStatus (SourceStatus::StorePack); }
    // Store packs become searchable once one of their samples is downloaded.
    bool isSearchable() const noexcept { return ! isStorePack() || hasStatus (SourceStatus::HasContent); }

    std::int64_t getProductId() const noexcept { return productId.load(); }
    void setProductId (std::int64_t newProductId);

    int getRootFolderId() const noexcept { return rootFolderId.load(); }
    void setRootFolderId (int newRootFolderId);

    int getFileCount() const noexcept { return fileCount.load(); }
    void setFileCount (int newFileCount);

    int getTaggedCount() const noexcept { return taggedCount.load(); }
    void setTaggedCount (int newTaggedCount);

    int getAnalysedCount() const noexcept { return analysedCount.load(); }
    void setAnalysedCount (int newAnalysedCount);

    int getOrder() const noexcept { return order.load(); }
    void setOrder (int newOrder);

private:
    const int id;
    std::atomic<std::int64_t> productId;
    std::atomic<int> rootFolderId, fileCount, status, taggedCount, analysedCount, order;

    mutable juce::SpinLock textLock;
    juce::File root;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (FileSource)
};

} // namespace vexa
