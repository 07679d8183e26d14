/*
 * Supplies a processor whose editor records what the start-up screen is told.
 * makeProcessorWithStartupScreen installs factories for an AppActions controller and a
 * StartupRecordingEditor, and openStartupEditor creates that editor and returns it with its own
 * type. The editor reports its opening and closing to AppActions and keeps a reference to the
 * processor, so it must be destroyed first.
 */
#pragma once

#include "controller/AppActions.h"
#include "controller/StartupScreen.h"
#include "controller/RecordingFakes.h"

#include <vector>

namespace vexa::test
{

// The plug-in window as the start-up sees it: records each status and each
// alert it is asked to show, and hands out a recording overlay.
class StartupRecordingEditor : public juce::AudioProcessorEditor,
                               public EditorOverlays,
                               public StartupScreen
{
public:
    struct Alert { juce::String title, message, button; };

    explicit StartupRecordingEditor (TonalithPluginProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
    {
        setSize (200, 100);

        if (auto* actions = dynamic_cast<AppActions*> (processor.getController()))
            actions->editorOpened();
    }

    ~StartupRecordingEditor() override
    {
        if (auto* actions = dynamic_cast<AppActions*> (processor.getController()))
            actions->editorClosed();

        // JUCE requires this call before an editor goes, so that the processor drops its pointer
        // to it.
        processor.editorBeingDeleted (this);
    }

    void startupStatusChanged (const juce::String& status) override { statuses.push_back (status); }
    void showStartupAlert (const juce::String& title, const juce::String& message, const juce::String& button) override
    {
        alerts.push_back ({ title, message, button });
    }

    ThreadWithModal::Overlay* getModals() override { return &overlay; }
    ToastNotifications* getNotifications() override { return nullptr; }
    MiniConfirmation* getMiniConfirmation() override { return nullptr; }
    FloatingWindowOverlay* getFloatingWindowOverlay() override { return nullptr; }
    bool isMenuBarEnabled() const override { return true; }

    TonalithPluginProcessor& processor;
    FakeOverlay overlay;
    std::vector<juce::String> statuses;
    std::vector<Alert> alerts;
};

// The pointer is only captured here and is handed to AppActions when the factory runs; the caller
// keeps ownership.
inline std::unique_ptr<TonalithPluginProcessor> makeProcessorWithStartupScreen (OnlineServices* online = nullptr)
{
    return std::make_unique<TonalithPluginProcessor> (
        [online] (TonalithPluginProcessor&) { return std::make_unique<AppActions> (online); },
        [] (TonalithPluginProcessor& p) { return new StartupRecordingEditor (p); });
}

// Returns null when the processor's editor has another type. As usual in JUCE, the caller must
// delete the editor.
inline StartupRecordingEditor* openStartupEditor (TonalithPluginProcessor& processor)
{
    return dynamic_cast<StartupRecordingEditor*> (processor.createEditorIfNeeded());
}

} // namespace vexa::test
