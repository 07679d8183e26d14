/*
 * Takes the place of the modal box behind ThreadWithModal and keeps the values passed to it, so a
 * test can read them back. Each show() starts a fresh round with result and progress at zero, and
 * pressCancel() ends it with the cancel result that getResult() then returns.
 */
#pragma once

#include "platform/ThreadWithModal.h"

#include <atomic>

namespace vexa::test
{

// Stands in for the editor's modal box: records what jobs show and lets a
// test press Cancel.
class FakeOverlay : public ThreadWithModal::Overlay
{
public:
    void show (const juce::String& titleToShow, const juce::String& bodyToShow, int flagsToShow, bool bodyIsText,
               const juce::String&, const juce::String&, int widthToUse, int minHeightToUse) override
    {
        ++touches;

        {
            const juce::ScopedLock sl (titleLock);
            title = titleToShow;
        }

        // A body that isn't text is not recorded, so body keeps what an earlier call put there.
        if (bodyIsText)
            body = bodyToShow;

        flags = flagsToShow;
        width = widthToUse;
        minHeight = minHeightToUse;
        result = 0;
        progress = 0.0;
        showing = true;
        ++shows;
    }

    void hide() override { ++touches; showing = false; }
    bool isShowing() const override { ++touches; return showing; }
    int getResult() const override { ++touches; return result; }
    void setProgress (double value) override { ++touches; progress = value; }
    void setBodyText (const juce::String& text) override { ++touches; body = text; }
    void setTitleText (const juce::String& text) override { ++touches; const juce::ScopedLock sl (titleLock); title = text; }

    void pressCancel()
    {
        hide();
        // show() sets the result back to 0, so a cancel holds only until the next one.
        result = ThreadWithModal::cancelResult;
    }

    juce::String getTitle() const { const juce::ScopedLock sl (titleLock); return title; }

    juce::String body;
    int flags = 0, width = 0, minHeight = 0, shows = 0;
    std::atomic<double> progress { 0.0 };
    bool showing = false;
    int result = 0;
    // Every call a job or the controller made, from any thread.
    mutable std::atomic<int> touches { 0 };

private:
    // Guards the title alone, which a test may read while a job's thread writes it.
    juce::CriticalSection titleLock;
    juce::String title;
};

} // namespace vexa::test
