#pragma once

#include <cstddef>
#include <initializer_list>
#include <set>
#include <vector>

namespace vexa
{

// A set of file ids held as one sorted array: a multi-selection of every row
// of a large library costs four bytes an id and no allocation per id, and a
// union or intersection is one pass over both arrays. Not locked; a value
// type, copied like a vector.
class FileIdSet
{
public:
    using const_iterator = std::vector<int>::const_iterator;

    FileIdSet() = default;
    FileIdSet (std::initializer_list<int> ids);
    // Ids in any order; repeats are held once.
    explicit FileIdSet (std::vector<int> ids);
    explicit FileIdSet (const std::set<int>& ids);

    // False when the id was already held (insert) or was not (erase).
    bool insert (int id);
    bool erase (int id);
    void clear() noexcept { std::vector<int>().swap (ids); }

    bool contains (int id) const noexcept;
    size_t count (int id) const noexcept { return contains (id) ? 1 : 0; }
    size_t size() const noexcept { return ids.size(); }
    bool empty() const noexcept { return ids.empty(); }
    const_iterator begin() const noexcept { return ids.begin(); }
    const_iterator end() const noexcept { return ids.end(); }

    FileIdSet unitedWith (const FileIdSet& other) const;
    FileIdSet intersectedWith (const FileIdSet& other) const;

    // For the stores whose statements take a std::set.
    std::set<int> toStdSet() const { return { ids.begin(), ids.end() }; }

    bool operator== (const FileIdSet& other) const { return ids == other.ids; }
    bool operator!= (const FileIdSet& other) const { return ids != other.ids; }

private:
    struct Sorted {};
    FileIdSet (Sorted, std::vector<int> sortedIds) : ids (std::move (sortedIds)) {}

    std::vector<int> ids;
};

} // namespace vexa
