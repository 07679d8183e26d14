#pragma once

#include "controller/AppActions.h"
#include "controller/EditorOverlays.h"
#include "controller/OnlineServices.h"
#include "engine/TonalithPluginProcessor.h"
#include "support/FakeOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vexa::test
{

// Records what the controller asks of the online services.
class RecordingOnlineServices : public OnlineServices
{
public:
    void logEvent (int eventType, const juce::var& data) override
    {
        events.push_back (eventType);
        eventData.push_back (data);
    }

    void restoreSession() override { ++sessionsRestored; }
    void shutdownDownloads() override { ++downloadShutdowns; }
    void setAnalyticsEnabled (bool enabled) override { analyticsChoices.push_back (enabled); }

    void setUsageFigures (const juce::String& format, int totalSamples, int sources, int purchases) override
    {
        usageFigures = { format, juce::String (totalSamples), juce::String (sources), juce::String (purchases) };
    }

    int countEvents (int type) const { return (int) std::count (events.begin(), events.end(), type); }

    std::vector<int> events;
    std::vector<juce::var> eventData;
    int sessionsRestored = 0;
    int downloadShutdowns = 0;
    std::vector<bool> analyticsChoices;
    juce::StringArray usageFigures;
};

// Stands in for the plug-in window: a real editor component that hands out
// recording overlays and tells the controller when it opens and closes.
class FakeEditor : public juce::AudioProcessorEditor,
                   public EditorOverlays,
                   public ToastNotifications,
                   public QuestionBox
{
public:
    explicit FakeEditor (TonalithPluginProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
    {
        setSize (200, 100);

        if (auto* actions = dynamic_cast<AppActions*> (processor.getController()))
            actions->editorOpened();
    }

    ~FakeEditor() override
    {
        if (auto* actions = dynamic_cast<AppActions*> (processor.getController()))
            actions->editorClosed();

        processor.editorBeingDeleted (this);
    }

    ThreadWithModal::Overlay* getModals() override { return &overlay; }
    ToastNotifications* getNotifications() override { return this; }
    MiniConfirmation* getMiniConfirmation() override { return nullptr; }
    FloatingWindowOverlay* getFloatingWindowOverlay() override { return nullptr; }
    bool isMenuBarEnabled() const override { return true; }

    void showToast (const ToastMessage& toast) override { toasts.push_back (toast); }
    QuestionBox* getQuestionBox() override { return this; }
    void ask (const Question& question) override { questions.push_back (question); }

    // Answers the newest question as the user would.
    void answer (bool ok)
    {
        auto question = questions.back();
        if (question.onClose)
            question.onClose (ok);
    }

    TonalithPluginProcessor& processor;
    FakeOverlay overlay;
    std::vector<ToastMessage> toasts;
    std::vector<Question> questions;
};

// A processor with the real controller; the editor, when asked for, is a FakeEditor.
inline std::unique_ptr<TonalithPluginProcessor> makeProcessor (OnlineServices* online = nullptr)
{
    return std::make_unique<TonalithPluginProcessor> (
        [online] (TonalithPluginProcessor&) { return std::make_unique<AppActions> (online); },
        [] (TonalithPluginProcessor& p) { return new FakeEditor (p); });
}

inline AppActions& controllerOf (TonalithPluginProcessor& processor)
{
    return *dynamic_cast<AppActions*> (processor.getController());
}

} // namespace vexa::test
