#pragma once

#include "state/TagNode.h"
#include "state/DataFolder.h"

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace vexa::test
{

// A "tagTree.json" in the data folder for the life of the object.
class ScopedUserDictionary
{
public:
    explicit ScopedUserDictionary (const juce::String& text)
        : file (getDataFolder().getChildFile ("tagTree.json"))
    {
        file.replaceWithText (text);
    }

    ~ScopedUserDictionary() { file.deleteFile(); }

private:
    juce::File file;
};

inline std::set<juce::String> namesOf (const std::vector<TagNode::Ptr>& tags)
{
    std::set<juce::String> names;

    for (auto& tag : tags)
        names.insert (tag->getName());

    return names;
}

} // namespace vexa::test
