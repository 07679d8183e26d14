#pragma once

#include "platform/PageAllocator.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vexa
{

// One file of a search's page, as the page query reads it, with the ids of
// its tags.
struct SearchPageRow
{
    int fileId = 0;
    juce::String folder;
    juce::String fileName;
    int sourceId = 0;
    double length = 0.0;
    bool loop = false;
    std::optional<juce::int64> fileSize;
    juce::int64 dateAdded = 0;
    double tempo = 0.0;
    int key = 0;
    bool useFilters = false;
    double lowPassCutoff = 0.0, lowPassResonance = 0.0;
    int lowPassSlope = 0;
    double highPassCutoff = 0.0, highPassResonance = 0.0;
    int highPassSlope = 0;
    double fadeIn = 0.0, fadeOut = 0.0, gain = 1.0;
    uint64_t hash = 0;
    std::optional<double> peakLevel;
    juce::String downloadUrl;
    juce::String previewUrl;
    int status = 0;
    std::vector<int> tagIds;
    // The last window load put this row in the list: its place among that
    // load's rows (-1 for a row read afresh).
    int reusedFrom = -1;
    // Held by file id (and library) alone: the rest is read when it is shown.
    bool unread = false;
};

// A page of rows (1,000 of them pass 128 KiB): pages of their own, as a
// block the heap mapped and freed would raise its thresholds, and with them
// what every thread's arena keeps resident after an instance.
using SearchPageRowList = PagedVector<SearchPageRow>;

} // namespace vexa
