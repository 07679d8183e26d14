#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <set>

namespace vexa
{

class AppMetaStore;

// The two persistent sets of store products: those whose pack contents were
// added ("downloaded_products") and those the store has no contents for
// ("hidden_products"), so each product's contents are fetched once. Stored in
// the app-meta table as decimal ids joined by commas. Any thread: one lock of
// its own guards every read, change and store.
class ProductLists
{
public:
    explicit ProductLists (AppMetaStore& meta);

    // Reads both sets; a piece that is 0, empty or not a number adds nothing.
    void load();

    bool needsProductData (juce::int64 productId) const;
    bool isProductHidden (juce::int64 productId) const;
    // Joins the downloaded set and stores it, when in neither set.
    void markProductDownloaded (juce::int64 productId);
    void hideProduct (juce::int64 productId);

    static juce::String joinIds (const std::set<juce::int64>& ids);
    static std::set<juce::int64> splitIds (const juce::String& text);

    static constexpr const char* downloadedKey = "downloaded_products";
    static constexpr const char* hiddenKey = "hidden_products";

private:
    AppMetaStore& meta;
    mutable std::mutex lock;
    std::set<juce::int64> downloaded, hidden;

    JUCE_DECLARE_NON_COPYABLE (ProductLists)
};

} // namespace vexa
