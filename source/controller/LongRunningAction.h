#pragma once

#include "platform/ThreadWithModal.h"

#include <functional>

namespace vexa
{

// A modal job that runs one callable, with background analysis paused around
// it. Built and run on the message thread; the callable runs on the job's
// thread and may report progress and text through the action it is given.
class LongRunningAction : public ThreadWithModal
{
public:
    // What the action needs of its plug-in instance's controller.
    class Controller
    {
    public:
        virtual ~Controller() = default;
        virtual Overlay* getModals() = 0;             // null while no editor is open
        virtual void stopAnalysis() = 0;
        virtual void runAnalysisIfRequired() = 0;
    };

    using Job = std::function<void (LongRunningAction&)>;

    LongRunningAction (Job job, Controller* controller, const juce::String& title, bool progressBar, bool withCancel);
    ~LongRunningAction() override;

    void run() override;

    static constexpr int stopTimeoutMs = 20000;

private:
    Job job;
    Controller* const controller;
};

} // namespace vexa
