#pragma once

#include "platform/ThreadWithModal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace vexa
{

// The editor's modal box until the shell's own overlay takes its place: a
// plain panel over the editor with the job's title, body, progress and
// buttons. Message thread, except where ThreadWithModal::Overlay says "any
// thread" (those only store, and the panel repaints from its timer).
class StandInModalBox : public juce::Component,
                        public ThreadWithModal::Overlay,
                        private juce::Timer
{
public:
    StandInModalBox();
    ~StandInModalBox() override;

    void show (const juce::String& title, const juce::String& body, int flags, bool bodyIsText,
               const juce::String& okText, const juce::String& cancelText, int width, int minHeight) override;
    void hide() override;
    bool isShowing() const override { return showing; }
    int getResult() const override { return result; }
    void setProgress (double value) override { progress = value; }
    void setBodyText (const juce::String& text) override;
    void setTitleText (const juce::String& text) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int okResult = 1;
    static constexpr int repaintIntervalMs = 100;
    static constexpr int margin = 16;
    static constexpr int buttonHeight = 26;
    static constexpr int buttonWidth = 90;
    static constexpr juce::uint32 shadeColour = 0xb0000000;
    static constexpr juce::uint32 panelColour = 0xff262626;

private:
    void timerCallback() override { repaint(); }
    void close (int resultToReport);
    juce::Rectangle<int> getPanelArea() const;

    juce::TextButton okButton, cancelButton;
    juce::CriticalSection textLock; // the title may change on a job's thread
    juce::String title, body;
    int flags = 0, panelWidth = 0, panelMinHeight = 0;
    bool showing = false;
    int result = 0;
    std::atomic<double> progress { 0.0 };

    JUCE_DECLARE_NON_COPYABLE (StandInModalBox)
};

} // namespace vexa
