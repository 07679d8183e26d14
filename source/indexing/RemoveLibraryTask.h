#pragma once

#include "indexing/LibraryJobServices.h"
#include "platform/ThreadWithModal.h"

namespace vexa
{

// Deletes one library source's rows from the database (nothing on disk),
// holding the library-operation flag. The launcher removes the source from
// LibraryState afterwards.
class RemoveLibraryTask : public ThreadWithModal
{
public:
    RemoveLibraryTask (LibraryJobServices& services, int sourceId, Overlay* modals);
    ~RemoveLibraryTask() override;

    void run() override;

    static constexpr const char* title = "Removing Library Source.";
    static constexpr int stopTimeoutMs = 20000;

private:
    LibraryJobServices& services;
    const int sourceId;
};

} // namespace vexa
