/*
 * Answers from two id sets in memory and writes a set's whole text to the store when it changes.
 * load must run first: before it, every product seems to need its data, and a change would replace
 * the stored text with the new ids alone.
 */
#include "online/ProductLists.h"

#include "database/AppMetaStore.h"

namespace vexa
{

ProductLists::ProductLists (AppMetaStore& m)
    : meta (m)
{
}

// A std::set iterates in rising order, so 12 and 7 give "7,12".
juce::String ProductLists::joinIds (const std::set<juce::int64>& ids)
{
    juce::StringArray pieces;
    for (auto id : ids)
        pieces.add (juce::String (id));
    return pieces.joinIntoString (",");
}

std::set<juce::int64> ProductLists::splitIds (const juce::String& text)
{
    std::set<juce::int64> ids;
    for (const auto& piece : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto trimmed = piece.trim();
        // A sign fails the digit test too, so "12,-5,0,7" yields 7 and 12.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
            continue;
        if (const auto id = trimmed.getLargeIntValue(); id != 0)
            ids.insert (id);
    }
    return ids;
}

void ProductLists::load()
{
    const auto downloadedText = meta.get (downloadedKey);
    const auto hiddenText = meta.get (hiddenKey);
    std::scoped_lock guard (lock);
    downloaded = splitIds (downloadedText);
    hidden = splitIds (hiddenText);
}

bool ProductLists::needsProductData (juce::int64 productId) const
{
    std::scoped_lock guard (lock);
    return downloaded.count (productId) == 0 && hidden.count (productId) == 0;
}

bool ProductLists::isProductHidden (juce::int64 productId) const
{
    std::scoped_lock guard (lock);
    return hidden.count (productId) != 0;
}

void ProductLists::markProductDownloaded (juce::int64 productId)
{
    std::scoped_lock guard (lock);
    // A hidden product is not added, and a known one causes no second store.
    if (downloaded.count (productId) != 0 || hidden.count (productId) != 0)
        return;
    downloaded.insert (productId);
    meta.set (downloadedKey, joinIds (downloaded));
}

void ProductLists::hideProduct (juce::int64 productId)
{
    std::scoped_lock guard (lock);
    hidden.insert (productId);
    meta.set (hiddenKey, joinIds (hidden));
}

} // namespace vexa
