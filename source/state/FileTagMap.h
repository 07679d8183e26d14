#pragma once

#include "platform/PageAllocator.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vexa
{

// The tags each file carries, in the order they were added, held for a
// million files in a few megabytes: the lists as loaded sit in three flat
// arrays with pages of their own (file ids sorted, each file's first
// position, the tag ids), and a file changed since the load keeps its own list
// beside them. Not locked: its owner (TagsModel) serialises every call.
class FileTagMap
{
public:
    // Loads one row (file id, tag id) after those before it, files in
    // ascending id order, each file's tags in the order they were added. A
    // file out of order still lands, as a changed list.
    void addLoaded (int fileId, int tagId);

    // Room for the load at once, so its arrays are never copied to grow: at
    // most this many files and rows (what is left over is never written, so
    // never resident).
    void reserve (size_t files, size_t rows);

    std::vector<int> get (int fileId) const;

    // Calls visitTag (tag id) for each tag of the file, without copying its list.
    template <typename Visit>
    void forEachTag (int fileId, Visit&& visitTag) const
    {
        if (const auto found = changed.find (fileId); found != changed.end())
        {
            for (auto tagId : found->second)
                visitTag (tagId);
            return;
        }

        if (const int index = loadedIndexOf (fileId); index >= 0)
            for (auto i = starts[(size_t) index]; i < starts[(size_t) index + 1]; ++i)
                visitTag ((int) tagIds[i]);
    }
    bool empty() const noexcept { return fileIds.empty() && changed.empty(); }

    void append (int fileId, int tagId);
    void appendIfMissing (int fileId, int tagId);
    void remove (int fileId, int tagId);
    void clear (int fileId);
    void clear();

    // The tag taken off every file that carries it.
    void removeTagEverywhere (int tagId);

    // Bytes held, for the benchmarks.
    size_t memoryBytes() const;

private:
    // The file's own list, copied out of the loaded arrays on its first change.
    std::vector<int>& changeable (int fileId);
    int loadedIndexOf (int fileId) const;

    PagedVector<int32_t> fileIds;
    PagedVector<uint32_t> starts; // one more than fileIds
    PagedVector<int32_t> tagIds;
    std::unordered_map<int, std::vector<int>> changed;
};

} // namespace vexa
