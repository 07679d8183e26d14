#include "platform/ThreadWithModal.h"

namespace vexa
{

ThreadWithModal::ThreadWithModal (const juce::String& title, bool progressBar, bool withCancel, Overlay* modalsToUse,
                                  int stopTimeout, const juce::String& cancelText)
    : juce::Thread (threadName),
      stopTimeoutMs (stopTimeout),
      modals (modalsToUse)
{
    // Made here, on the launcher's thread, so the job thread only copies it.
    self = this;

    if (modals != nullptr)
    {
        const auto flags = (progressBar ? progressBarFlag : spinnerFlag) | (withCancel ? cancelButtonFlag : 0);
        modals->show (title, {}, flags, false, {}, cancelText, overlayWidth, overlayMinHeight);
    }
}

ThreadWithModal::~ThreadWithModal()
{
    // No message loop here: a launcher that checked it still stands after
    // runThread may go on using itself until the job goes.
    stopTimer();
    stopThread (stopTimeoutMs);
}

bool ThreadWithModal::runThread()
{
    startThread (juce::Thread::Priority::normal);

    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // No message loop to keep alive here: wait for the body, honouring cancel().
        while (isThreadRunning() && ! cancelRequested.load())
            wait (pollIntervalMs);

        cancelled = isThreadRunning();
        stopThread (stopTimeoutMs);
        return ! cancelRequested.load();
    }

    startTimer (pollIntervalMs);

    while (isTimerRunning())
    {
        // Once the application has been told to quit the loop dispatches
        // nothing, our timer included, and returns at once: waiting on would
        // spin for ever. The job is stopped and counts as cancelled.
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil (dispatchSliceMs))
        {
            stopTimer();
            cancel();
            stopThread (stopTimeoutMs);
            cancelled = true;
            return false;
        }
    }

    // Lets posted body-text changes reach the overlay before it is reused.
    if (modals != nullptr)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (finalPumpMs);

    const auto cancelledByOverlay = modals != nullptr && modals->getResult() == cancelResult;
    return ! (cancelledByOverlay || cancelRequested.load());
}

void ThreadWithModal::cancel()
{
    cancelRequested = true;
    signalThreadShouldExit();

    if (modals != nullptr && modals->isShowing())
        modals->hide();
}

void ThreadWithModal::detachOverlay()
{
    {
        const juce::ScopedLock sl (overlayLock);

        if (modals != nullptr && modals->isShowing())
            modals->hide();

        modals = nullptr;
    }

    // Only asked here: the poll timer stops the thread, so the editor's
    // going never waits for the job.
    cancel();
}

bool ThreadWithModal::isOverlayShowing() const
{
    // Without an overlay the job counts as shown until it is cancelled.
    return modals != nullptr ? modals->isShowing() : ! cancelRequested.load();
}

void ThreadWithModal::timerCallback()
{
    const auto running = isThreadRunning();

    if (running && isOverlayShowing())
        return;

    stopTimer();
    stopThread (stopTimeoutMs);

    if (modals != nullptr && modals->isShowing())
    {
        if (! hideModalWhenDone)
        {
            cancelled = running;
            return;
        }

        modals->hide();
    }

    if (hideModalWhenDone)
        setStatusMessage ({});

    cancelled = running;
}

void ThreadWithModal::setProgress (double value)
{
    if (wasCancelled())
        return;

    progress = value;

    const juce::ScopedLock sl (overlayLock);

    if (modals != nullptr)
        modals->setProgress (value);
}

void ThreadWithModal::setStatusMessage (const juce::String& text)
{
    if (modals == nullptr || wasCancelled())
        return;

    juce::MessageManager::callAsync ([weakSelf = self, text]
    {
        if (auto* job = weakSelf.get())
            if (job->modals != nullptr)
                job->modals->setBodyText (text);
    });
}

void ThreadWithModal::setStatusMessageNow (const juce::String& text)
{
    const juce::ScopedLock sl (overlayLock);

    if (modals != nullptr && ! wasCancelled())
        modals->setTitleText (text);
}

} // namespace vexa
