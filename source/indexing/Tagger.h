#pragma once

#include "database/LocalDataService.h"
#include "indexing/TagsModel.h"
#include "state/LibraryState.h"
#include "platform/MainLog.h"

#include <juce_core/juce_core.h>

namespace vexa
{

// What a library job or the folder-sync service tags files through; each owns
// one for its duration. The word-matching mode is read once, when it is made,
// so creating or deleting the marker takes effect with the next job.
class Tagger
{
public:
    Tagger();
    ~Tagger();

    bool isUsingRegex() const noexcept { return useRegex; }

    static constexpr const char* useRegexMarker = "config/useRegex";

private:
    juce::SharedResourcePointer<LibraryState> libraryState;
    juce::SharedResourcePointer<LocalDataService> dataService;
    juce::SharedResourcePointer<TagsModel> tagsModel;
    juce::SharedResourcePointer<MainLog> log;
    const bool useRegex;

    JUCE_DECLARE_NON_COPYABLE (Tagger)
};

} // namespace vexa
