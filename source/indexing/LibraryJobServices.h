#pragma once

#include "database/LocalDataService.h"
#include "indexing/LibrarySync.h"
#include "indexing/UsageEvents.h"
#include "platform/MainLog.h"
#include "state/LibraryState.h"
#include "state/TagsModel.h"

namespace vexa
{

// The process-wide objects a library job and its tagger work on, handed in by
// whoever launches the job. The sync service and the usage events may be
// absent (null): the jobs then skip what they would have told them.
struct LibraryJobServices
{
    LocalDataService& data;
    LibraryState& library;
    TagsModel& tags;
    MainLog& log;
    UsageEvents* usageEvents = nullptr;
    LibrarySync* sync = nullptr;
};

} // namespace vexa
