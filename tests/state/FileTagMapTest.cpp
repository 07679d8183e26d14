#include "state/FileTagMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vexa
{

namespace
{
    using Lists = std::map<int, std::vector<int>>;

    void expectHolds (const FileTagMap& map, const Lists& expected, int highestId)
    {
        for (int id = 0; id <= highestId; ++id)
        {
            const auto found = expected.find (id);
            EXPECT_EQ (map.get (id), found != expected.end() ? found->second : std::vector<int> {}) << "file " << id;
        }
    }
}

// Loaded lists keep their order; edits after the load, a file loaded out of
// order and a tag removed everywhere all read back as a plain map would.
TEST (FileTagMap, LoadedAndChangedListsReadBackLikeAPlainMap)
{
    FileTagMap map;
    EXPECT_TRUE (map.empty());

    Lists expected;
    for (auto [file, tag] : std::vector<std::pair<int, int>> { { 1, 5 }, { 1, 3 }, { 2, 3 }, { 4, 9 }, { 4, 5 }, { 4, 3 }, { 9, 1 }, { 3, 7 } })
    {
        map.addLoaded (file, tag);
        expected[file].push_back (tag);
    }

    EXPECT_FALSE (map.empty());
    expectHolds (map, expected, 10);

    map.append (2, 8);
    expected[2].push_back (8);
    map.appendIfMissing (1, 3);
    map.appendIfMissing (1, 4);
    expected[1].push_back (4);
    map.remove (4, 5);
    expected[4] = { 9, 3 };
    map.clear (9);
    expected[9] = {};
    map.append (6, 2);
    expected[6] = { 2 };
    expectHolds (map, expected, 10);

    map.removeTagEverywhere (3);
    for (auto& entry : expected)
        entry.second.erase (std::remove (entry.second.begin(), entry.second.end(), 3), entry.second.end());
    expectHolds (map, expected, 10);

    map.clear();
    EXPECT_TRUE (map.empty());
    expectHolds (map, {}, 10);
}

// A million files with two or three tags each stay within a few bytes a tag.
TEST (FileTagMap, AMillionLoadedListsTakeAboutFourBytesATag)
{
    FileTagMap map;
    map.reserve (1000001, 2500000);
    int rows = 0;
    for (int file = 1; file <= 1000000; ++file)
        for (int tag = 0; tag < 2 + file % 2; ++tag, ++rows)
            map.addLoaded (file, 2 + (file + tag) % 300);

    EXPECT_LE (map.memoryBytes(), (size_t) rows * 4 + 1000000 * 8 + 64);
    EXPECT_EQ (map.get (1000000), (std::vector<int> { 2 + 1000000 % 300, 2 + 1000001 % 300 }));
    EXPECT_EQ (map.get (999999), (std::vector<int> { 2 + 999999 % 300, 2 + 1000000 % 300, 2 + 1000001 % 300 }));
}

} // namespace vexa
