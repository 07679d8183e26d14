#pragma once

#include "indexing/LibraryJobServices.h"
#include "platform/SingleJobThread.h"
#include "state/SharedUserAccountState.h"
#include "state/VexaModel.h"

#include <memory>
#include <vector>

namespace vexa
{

// The tag counts of the libraries searched (all active ones when none is
// chosen): counted at once, or on a thread of their own and applied on the
// message thread when no other count started after it. The library actions
// own it. Message thread.
class LibraryTagCounts
{
public:
    LibraryTagCounts (VexaModel& model, LibraryJobServices& services, SharedUserAccountState& account);
    ~LibraryTagCounts();

    void refresh();
    void refreshInBackground();
    // A background count runs or waits to be applied.
    bool isCounting() const noexcept { return counting; }

private:
    std::vector<int> sourceIds() const;

    VexaModel& model;
    LibraryJobServices& services;
    SharedUserAccountState& account;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    // Each count's number: a background count applies only when no other
    // count started after it.
    int generation = 0;
    bool counting = false;
    // Last, so its job ends before anything it reads goes. It reads only, and
    // may wait while the user types.
    SingleJobThread counter { SingleJobThread::Priority::lowered };

    JUCE_DECLARE_NON_COPYABLE (LibraryTagCounts)
};

} // namespace vexa
