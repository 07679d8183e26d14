#pragma once

#include "state/Product.h"

#include <memory>
#include <vector>

namespace vexa
{

// The store's reply to a products request, read into Product records in
// title order. Any thread; keeps no state.
class ProductListReply
{
public:
    using ProductPtr = std::shared_ptr<Product>;

    enum Result
    {
        notAReply = 0, // not a JSON object, or no success
        someProducts = 1,
        noProducts = -1 // success without a response object, or an empty list
    };

    struct Parsed
    {
        int result = notAReply;
        // The list replaces the known one (false: the known list stays).
        bool replacesList = false;
        std::vector<ProductPtr> products;
    };

    // shopHost: where the genre and label fallbacks link to.
    static Parsed parse (const juce::String& reply, const juce::String& shopHost);

    // A sorted copy: 0 by title, 1 by first genre, 2 by first label; any
    // other order keeps the list's order.
    static std::vector<ProductPtr> sorted (std::vector<ProductPtr> products, int order, bool ascending);

    // A JSON boolean true; a string "true" is no success.
    static bool isTrue (const juce::var& value);

    static constexpr const char* campaignQuery =
        "?utm_source=tonalith-support&utm_medium=tonalith-support&utm_campaign=tonalith-support"
        "&utm_term=tonalith-support&utm_content=tonalith-support";
    static constexpr const char* noGenreName = "None specified";
    static constexpr const char* noVendorName = "Not specified";
};

} // namespace vexa
