#pragma once

#include "database/SearchIndexColumns.h"

namespace vexa
{

// The search index's pager: one order per sort column, kept up to date as
// files change, and the page of a result read off them (small results are
// sorted instead), ordered as the page query orders it. One thread at a time.
class SearchIndexPager : public SearchIndexColumns
{
public:
    using SearchIndexColumns::SearchIndexColumns;

    // The file ids of the query's page, in display order.
    std::vector<int> page (const Result& result, const SearchQuery& query);

protected:
    friend class SearchIndexImage;

    void buildOrders();
    // These orders, of the files listed.
    void buildOrders (const std::vector<int>& which, const PagedVector<uint32_t>& live);
    PagedVector<uint32_t> liveSlots() const;
    void fixOrder (int order);

    // Where a file stands in each order, so that a change to it is merged
    // back into the orders it moves it in and no other.
    struct Places
    {
        bool alive = false;
        uint32_t nameStart = 0;
        std::array<int64_t, numOrders> groups {};
        std::array<double, numOrders> values {};
    };
    Places placesOf (uint32_t slot) const;
    void markMoved (uint32_t slot, const Places& before);

    static int orderOf (int sortColumn);
    int64_t groupOf (int order, uint32_t slot) const;
    double valueOf (int order, uint32_t slot) const;
    bool before (int order, bool ascending, uint32_t a, uint32_t b) const;
};

} // namespace vexa
