/*
 * Turns the store's JSON text into products and puts product lists in the order asked for. parse
 * checks the outer shape, hands each array element to readProduct, and sorts the outcome by title;
 * readProduct uses readLinks for genres and vendors. sorted relies on that title order, so it
 * expects a list that came from parse. Result and replacesList are separate answers: a reply can
 * hold no products and still replace the known list.
 */
#include "online/ProductListReply.h"

#include "online/decodeHtmlEntities.h"

#include "online/JsonView.h"

#include <algorithm>

namespace vexa
{

namespace
{
    using Value = JsonView::Value;

    // Never returns an empty list: a missing, non-array or empty value gives one link with the
    // fallback name and the shop's address.
    std::vector<ProductLink> readLinks (const Value& value, const char* fallbackName, const juce::String& shopAddress)
    {
        std::vector<ProductLink> links;

        if (value.isArray())
            for (const auto& element : value.elements())
                links.push_back ({ decodeHtmlEntities (element["name"].toString()),
                                   element["url"].toString() + ProductListReply::campaignQuery });

        if (links.empty())
            links.push_back ({ fallbackName, shopAddress });

        return links;
    }

    ProductListReply::ProductPtr readProduct (const Value& element, const juce::String& shopAddress)
    {
        auto product = std::make_shared<Product>();
        product->id = element["id"].toInt64();
        product->title = decodeHtmlEntities (element["post_title"].toString());
        product->genres = readLinks (element["genres"], ProductListReply::noGenreName, shopAddress);
        product->vendors = readLinks (element["vendors"], ProductListReply::noVendorName, shopAddress);

        if (const auto files = element["downloadable_files"]; files.isArray())
            for (const auto& file : files.elements())
                product->archiveLinks.add (file["s3_link"].toString());

        // Counts links, not distinct ones: one link gives false, two give true.
        product->hasMultipleArchives = product->archiveLinks.size() >= 2;
        product->coverImageUrl = element["img"].toString();
        return product;
    }

    // Returns a reference, so the empty case needs a string that outlives the call.
    const juce::String& firstName (const std::vector<ProductLink>& links)
    {
        static const juce::String none;
        return links.empty() ? none : links.front().name;
    }
}

bool ProductListReply::isTrue (const juce::var& value)
{
    return value.isBool() && (bool) value;
}

ProductListReply::Parsed ProductListReply::parse (const juce::String& reply, const juce::String& shopHost)
{
    Parsed parsed;
    const JsonView json (reply.toRawUTF8(), reply.getNumBytesAsUTF8());
    const auto root = json.root();

    if (! root.isObject() || ! root["success"].isTrue())
        return parsed;

    const auto response = root["response"];

    if (! response.isObject())
    {
        // replacesList is still false here, so the caller keeps its list.
        parsed.result = noProducts;
        return parsed;
    }

    // Set before the products are looked at: a response object with an empty or missing array
    // replaces the known list with an empty one.
    parsed.replacesList = true;
    const auto shopAddress = shopHost + "/shop/" + campaignQuery;

    if (const auto products = response["products"]; products.isArray())
    {
        const auto elements = products.elements();
        parsed.products.reserve (elements.size());

        for (const auto& element : elements)
            parsed.products.push_back (readProduct (element, shopAddress));
    }

    std::sort (parsed.products.begin(), parsed.products.end(),
               [] (const ProductPtr& a, const ProductPtr& b)
               { return a->title.compare (b->title) < 0; });

    parsed.result = parsed.products.empty() ? noProducts : someProducts;
    return parsed;
}

std::vector<ProductListReply::ProductPtr> ProductListReply::sorted (std::vector<ProductPtr> products, int order, bool ascending)
{
    const auto key = [order] (const ProductPtr& p) -> const juce::String&
    {
        return order == 1 ? firstName (p->genres) : order == 2 ? firstName (p->vendors)
                                                               : p->title;
    };

    // Ascending title order is what parse already produced, so the list goes back untouched, as it
    // does for an unknown order.
    if (order < 0 || order > 2 || (order == 0 && ascending))
        return products;

    std::sort (products.begin(), products.end(), [&] (const ProductPtr& a, const ProductPtr& b)
               {
        const auto c = key (a).compare (key (b));
        // Descending tests c > 0 and does not negate the ascending test, because std::sort needs
        // equal keys to compare false both ways.
        return ascending ? c < 0 : c > 0; });

    return products;
}

} // namespace vexa
