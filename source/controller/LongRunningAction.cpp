/*
 * Runs one callable on the job's thread between stopping background analysis and asking the
 * controller to resume it if required; without a controller, the callable runs alone and has no
 * overlay.
 */
#include "controller/LongRunningAction.h"

namespace vexa
{

LongRunningAction::LongRunningAction (Job jobToRun, Controller* controllerToUse, const juce::String& title,
                                      bool progressBar, bool withCancel)
    : ThreadWithModal (title, progressBar, withCancel,
                       controllerToUse != nullptr ? controllerToUse->getModals() : nullptr, stopTimeoutMs),
      job (std::move (jobToRun)),
      controller (controllerToUse)
{
}

LongRunningAction::~LongRunningAction()
{
    // The thread must end before the members its body uses go.
    stopThread (stopTimeoutMs);
}

void LongRunningAction::run()
{
    if (controller != nullptr)
        controller->stopAnalysis();

    // An empty job is skipped, yet analysis is still stopped and resumed around it.
    if (job != nullptr)
        job (*this);

    if (controller != nullptr)
        controller->runAnalysisIfRequired();
}

} // namespace vexa
