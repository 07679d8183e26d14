#pragma once

#include "state/TagNode.h"
#include "state/DataFolder.h"
#include "platform/MainLog.h"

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

// What the main log gained since the object was made.
class LogWatcher
{
public:
    LogWatcher() : start (log->getLogFile().getSize()) {}

    juce::String newText() const
    {
        const auto text = log->getLogFile().loadFileAsString();
        return text.substring ((int) juce::jmin ((juce::int64) text.length(), start));
    }

private:
    juce::SharedResourcePointer<MainLog> log;
    juce::int64 start;
};

} // namespace vexa::test
