#pragma once

#include "state/FileTagMap.h"

#include <memory>
#include <vector>

namespace vexa
{

// What a write to the tag rows changed, in the order it happened, for the
// in-memory tag model to follow once the write has succeeded: edits of the
// per-file tag lists and of the tags' sample counts. A plain value.
class TagChanges
{
public:
    enum class Kind
    {
        clearFileTags,          // the file's list emptied
        appendFileTag,          // the tag appended to the file's list
        appendFileTagIfMissing, // appended unless the list holds it
        removeFileTag,          // the first occurrence taken out of the list
        clearFileTagMap,        // every file's list emptied
        replaceFileTagMap,      // every file's list as read from the rows
        addCount,               // the tag's sample count moved by value
        setCount                // the tag's sample count set to value
    };

    struct Step
    {
        Kind kind;
        int fileId;
        int tagId;
        int value;
    };

    void clearFileTags (int fileId)                  { steps.push_back ({ Kind::clearFileTags, fileId, 0, 0 }); }
    void appendFileTag (int fileId, int tagId)       { steps.push_back ({ Kind::appendFileTag, fileId, tagId, 0 }); }
    void appendFileTagIfMissing (int fileId, int tagId) { steps.push_back ({ Kind::appendFileTagIfMissing, fileId, tagId, 0 }); }
    void removeFileTag (int fileId, int tagId)       { steps.push_back ({ Kind::removeFileTag, fileId, tagId, 0 }); }
    void clearFileTagMap()                           { steps.push_back ({ Kind::clearFileTagMap, 0, 0, 0 }); }
    void replaceFileTagMap (std::shared_ptr<FileTagMap> map)
    {
        loadedMap = std::move (map);
        steps.push_back ({ Kind::replaceFileTagMap, 0, 0, 0 });
    }
    void addCount (int tagId, int delta)             { if (delta != 0) steps.push_back ({ Kind::addCount, 0, tagId, delta }); }
    void setCount (int tagId, int count)             { steps.push_back ({ Kind::setCount, 0, tagId, count }); }

    void append (const TagChanges& other)
    {
        steps.insert (steps.end(), other.steps.begin(), other.steps.end());
        if (other.loadedMap != nullptr)
            loadedMap = other.loadedMap;
    }

    // The lists a replaceFileTagMap step brings (one per change set); applying
    // the set moves them into the model, so it is applied once.
    FileTagMap* getLoadedMap() const noexcept { return loadedMap.get(); }

    const std::vector<Step>& getSteps() const noexcept { return steps; }
    bool isEmpty() const noexcept { return steps.empty(); }

private:
    std::vector<Step> steps;
    std::shared_ptr<FileTagMap> loadedMap;
};

} // namespace vexa
