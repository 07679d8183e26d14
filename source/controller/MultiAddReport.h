#pragma once

#include <map>

namespace vexa
{

// The running totals of one add of several folders, for its one report.
struct MultiAddReport
{
    int filesScanned = 0;
    int duplicates = 0;
    std::map<int, int> tagsPerFileHistogram;   // tags matched -> files
    int librariesAdded = 0;
    bool stopRequested = false;                // no further folder of the list is added
};

} // namespace vexa
