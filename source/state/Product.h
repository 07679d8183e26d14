#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vexa
{

// A genre or label of a store pack with its shop page. Addresses are kept
// as text and made into URLs when opened: a list of thousands of packs reads
// fast that way.
struct ProductLink
{
    juce::String name;
    juce::String url;

    juce::URL toUrl() const { return juce::URL (url); }
};

// One pack the user bought in the store.
struct Product
{
    juce::int64 id = 0;
    juce::String title;
    std::vector<ProductLink> genres;
    std::vector<ProductLink> vendors;
    juce::StringArray archiveLinks;
    // The cover picture's address.
    juce::String coverImageUrl;
    bool dataKnown = false;
    bool hasMultipleArchives = false;
    bool hidden = false;
};

} // namespace vexa
