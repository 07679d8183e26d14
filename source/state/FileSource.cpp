/*
 * Holds the values of one source so that threads can read and write them individually. Numbers are
 * atomics, while the path and name share a spin lock because they can't be atomic. Each setter
 * stores its value first and then sends a change message, without comparing old and new. Several
 * setters in a row are not one transaction: a reader may see some of the new values beside old
 * ones.
 */
#include "state/FileSource.h"

namespace vexa
{

FileSource::FileSource (int idToUse, const juce::File& rootToUse, std::int64_t productIdToUse, const juce::String& nameToUse,
                        int rootFolderIdToUse, int statusToUse, int fileCountToUse, int taggedCountToUse,
                        int analysedCountToUse, int orderToUse)
    : id (idToUse),
      productId (productIdToUse),
      rootFolderId (rootFolderIdToUse),
      fileCount (fileCountToUse),
      status (statusToUse),
      taggedCount (taggedCountToUse),
      analysedCount (analysedCountToUse),
      order (orderToUse),
      root (rootToUse),
      name (nameToUse)
{
}

FileSource::~FileSource() = default;

juce::File FileSource::getRoot() const
{
    // The lock outlives the copy into the return value, so a concurrent setPath can't change the
    // root halfway through it.
    const juce::SpinLock::ScopedLockType lock (textLock);
    return root;
}

void FileSource::setPath (const juce::File& newRoot)
{
    {
        // The inner block releases the lock before the message goes out, keeping the spin lock
        // held for the assignment alone.
        const juce::SpinLock::ScopedLockType lock (textLock);
        root = newRoot;
    }
    sendChangeMessage();
}

juce::String FileSource::getName() const
{
    const juce::SpinLock::ScopedLockType lock (textLock);
    return name;
}

void FileSource::setName (const juce::String& newName)
{
    {
        const juce::SpinLock::ScopedLockType lock (textLock);
        name = newName;
    }
    sendChangeMessage();
}

void FileSource::setStatus (int newStatus)
{
    // Replaces the whole status, including bits another thread has just set; setStatusBits is the
    // way to change single flags.
    status = newStatus;
    sendChangeMessage();
}

void FileSource::setStatusBits (int bits, bool shouldBeSet)
{
    // One atomic read-modify-write, so threads changing different bits don't lose each other's
    // work. Clearing 4 in a status of 5 leaves 1.
    if (shouldBeSet)
        status.fetch_or (bits);
    else
        status.fetch_and (~bits);

    sendChangeMessage();
}

void FileSource::setProductId (std::int64_t newProductId)
{
    productId = newProductId;
    sendChangeMessage();
}

void FileSource::setRootFolderId (int newRootFolderId)
{
    rootFolderId = newRootFolderId;
    sendChangeMessage();
}

void FileSource::setFileCount (int newFileCount)
{
    fileCount = newFileCount;
    sendChangeMessage();
}

void FileSource::setTaggedCount (int newTaggedCount)
{
    taggedCount = newTaggedCount;
    sendChangeMessage();
}

void FileSource::setAnalysedCount (int newAnalysedCount)
{
    analysedCount = newAnalysedCount;
    sendChangeMessage();
}

void FileSource::setOrder (int newOrder)
{
    order = newOrder;
    sendChangeMessage();
}

} // namespace vexa
