#pragma once

#include "platform/MainLog.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace vexa
{

// Base of every modal background job: the body runs on its own thread while
// the launcher, on the message thread, keeps the message loop going until the
// job ends. With an overlay (an open editor) the job shows its progress there
// and the overlay's Cancel ends it; without one it still runs, keeps its
// progress readable and can be cancelled through cancel().
class ThreadWithModal : public juce::Thread,
                        public juce::Timer
{
public:
    // What a job needs of the editor's modal box; the editor's overlay provides it.
    class Overlay
    {
    public:
        virtual ~Overlay() = default;
        virtual void show (const juce::String& title, const juce::String& body, int flags, bool bodyIsText,
                           const juce::String& okText, const juce::String& cancelText, int width, int minHeight) = 0;
        virtual void hide() = 0;
        virtual bool isShowing() const = 0;
        virtual int getResult() const = 0;
        virtual void setProgress (double value) = 0;      // any thread
        virtual void setBodyText (const juce::String& text) = 0;
        virtual void setTitleText (const juce::String& text) = 0;   // any thread
    };

    // Runs a job to its end for whoever launches it, who may keep track of
    // it meanwhile; false when the job was cancelled or its launcher went.
    using Runner = std::function<bool (ThreadWithModal& job)>;

    ThreadWithModal (const juce::String& title, bool progressBar, bool withCancel, Overlay* modals,
                     int stopTimeoutMs, const juce::String& cancelText = {});
    ~ThreadWithModal() override;

    // Message thread. Runs the job to its end; false when the user cancelled.
    // The message loop runs inside, until the job's last texts have reached
    // its overlay; the job itself never runs it again.
    bool runThread();
    void keepModalAfterRun() noexcept { hideModalWhenDone = false; }

    // What the overlay's Cancel button does, for callers without an overlay.
    // Message thread.
    void cancel();

    // The overlay is going (its editor closes): hides it, and the job ends
    // with it, as when anything else hides its overlay. Without its box the
    // user could neither follow nor stop it. Message thread.
    void detachOverlay();
    // The overlay the job shows in: null without one, or once detached. Message thread.
    Overlay* getOverlay() const noexcept { return modals; }

    // Any thread; ignored once the job was cancelled.
    virtual void setProgress (double value);
    void setStatusMessage (const juce::String& text);
    void setStatusMessageNow (const juce::String& text);

    double getProgress() const noexcept { return progress.load(); }
    bool wasCancelled() const noexcept { return cancelled.load() || cancelRequested.load(); }

    void timerCallback() override;

    static constexpr const char* threadName = "ThreadWithModal";
    static constexpr int pollIntervalMs = 100;
    static constexpr int dispatchSliceMs = 5;
    static constexpr int overlayWidth = 540;
    static constexpr int overlayMinHeight = 195;
    static constexpr int finalPumpMs = 250;
    // The overlay's dialog flags.
    static constexpr int okButtonFlag = 0x1;
    static constexpr int cancelButtonFlag = 0x2;
    static constexpr int progressBarFlag = 0x4;
    static constexpr int spinnerFlag = 0x8;
    static constexpr int cancelResult = 2;

protected:
    juce::SharedResourcePointer<MainLog> log;

private:
    bool isOverlayShowing() const;

    const int stopTimeoutMs;
    std::atomic<bool> cancelled { false };
    std::atomic<bool> cancelRequested { false };
    Overlay* modals;
    juce::CriticalSection overlayLock;   // job threads reach the overlay under it
    bool hideModalWhenDone = true;
    std::atomic<double> progress { 0.0 };
    juce::WeakReference<ThreadWithModal> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ThreadWithModal)
    JUCE_DECLARE_NON_COPYABLE (ThreadWithModal)
};

} // namespace vexa
