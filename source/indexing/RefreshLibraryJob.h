#pragma once

#include "indexing/RefreshReplaceCommon.h"

namespace vexa
{

// Brings every library source in line with its folders: finishes sources an
// interrupted scan left incomplete, then finds changed sources and applies
// their changes. The user's refresh runs it behind the overlay; the start-up
// refresh runs it on its own thread, holding the flag for it, and may only
// detect (applyChanges false). Limited to one source it refreshes only that
// one, leaving incomplete sources to the full refresh.
class RefreshLibraryJob : public RefreshReplaceCommon
{
public:
    RefreshLibraryJob (LibraryJobServices& services, Overlay* modals, juce::Thread* startupThread = nullptr);
    ~RefreshLibraryJob() override;

    void run() override;

    bool changed = false;
    bool skipIfBusy = false;
    bool lockHeld = false;
    int onlySourceId = -1;   // below 0: every source

    static constexpr const char* title = "Refresh Libraries";
};

} // namespace vexa
