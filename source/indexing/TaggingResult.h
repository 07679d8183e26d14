#pragma once

#include "state/FileSource.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

namespace vexa
{

// What one tagging run did, read back by the job's launcher for its report.
// Several runs of one tagger (a refresh tags each changed source) add up.
struct TaggingResult
{
    std::shared_ptr<FileSource> source;         // the last source worked on
    juce::Array<juce::File> untaggedFiles;      // matched no usable tag
    juce::Array<juce::File> notAddedFiles;      // already stored: the report's duplicates
    std::map<int, int> tagsPerFileHistogram;    // tags matched -> files
    bool complete = false;                      // every file of the source went through
    bool alreadyPartOfLibrary = false;
    bool replaced = false;
    int replacedFileCount = 0;
    int replacedTaggedCount = 0;
};

} // namespace vexa
