/*
 * Compares a sorted set of file ids with std::set, which serves as the reference for contents,
 * size, membership and set operations. The first test builds sets from whole lists of different
 * shapes; the second edits one set step by step and combines it with another.
 */
#include "state/FileIdSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace vexa
{

// Ids in any order and with repeats read back as a std::set of them would:
// close ids (sorted through a bit per id), thinly spread ones, negative ids,
// an order already sorted, and nothing at all.
TEST (FileIdSet, HoldsWhatAStdSetOfTheSameIdsHolds)
{
    // The fixed seed repeats the same shuffles on each run, so a failure can be reproduced.
    std::mt19937 random (7);

    const auto shuffled = [&random] (std::vector<int> ids)
    {
        std::shuffle (ids.begin(), ids.end(), random);
        return ids;
    };

    std::vector<int> dense, sparse, sorted;
    // Multiples of three are halved, which creates repeats: 3 becomes 1 and 9 becomes 4, both
    // already present.
    for (int id = 1; id <= 100000; ++id)
        dense.push_back (id % 3 == 0 ? id / 2 : id);
    // Runs from -1,000,000,000 to 999,644,991. The largest product, 1,999,644,991, still fits in
    // an int.
    for (int id = 0; id < 5000; ++id)
        sparse.push_back (id * 400'009 - 1'000'000'000);
    for (int id = 0; id < 3000; ++id)
        sorted.push_back (id / 2);

    const std::vector<std::vector<int>> cases {
        {}, { 5 }, { 3, 1, 2, 3, 1 }, { -1, 0, -7, 2, -1 }, shuffled (dense), shuffled (sparse), sorted,
        { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 0 },
    };

    for (const auto& given : cases)
    {
        const std::set<int> expected (given.begin(), given.end());
        const FileIdSet ids (given);

        EXPECT_EQ (ids.toStdSet(), expected) << given.size();
        EXPECT_EQ (ids.size(), expected.size());
        EXPECT_TRUE (std::is_sorted (ids.begin(), ids.end()));
        EXPECT_EQ (ids, FileIdSet (expected));

        // In the dense list 50001 is a gap inside the range: as a multiple of three it was halved
        // to 25000, and 100002, which would halve to it, is past the end.
        for (auto id : { -7, 0, 1, 2, 4, 50001 })
            EXPECT_EQ (ids.contains (id), expected.count (id) > 0) << id;
    }
}

TEST (FileIdSet, InsertEraseUnionAndIntersectionAgreeWithAStdSet)
{
    FileIdSet ids { 4, 8, 15 };
    EXPECT_TRUE (ids.insert (16));
    EXPECT_FALSE (ids.insert (8));
    EXPECT_TRUE (ids.insert (-1));
    EXPECT_TRUE (ids.erase (4));
    EXPECT_FALSE (ids.erase (4));
    EXPECT_EQ (ids.toStdSet(), (std::set<int> { -1, 8, 15, 16 }));

    const FileIdSet other { 15, 16, 23, 42 };
    EXPECT_EQ (ids.unitedWith (other).toStdSet(), (std::set<int> { -1, 8, 15, 16, 23, 42 }));
    // Had unitedWith changed ids itself, 23 and 42 would turn up here too.
    EXPECT_EQ (ids.intersectedWith (other).toStdSet(), (std::set<int> { 15, 16 }));
    EXPECT_TRUE (ids.intersectedWith (FileIdSet {}).empty());
    EXPECT_EQ (FileIdSet {}.unitedWith (other), other);

    ids.clear();
    EXPECT_TRUE (ids.empty());
    EXPECT_EQ (ids.count (8), 0u);
}

} // namespace vexa
