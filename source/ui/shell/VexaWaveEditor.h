#pragma once

#include "controller/EditorServices.h"
#include "ui/shell/StandInModalBox.h"
#include "ui/shell/StandInQuestionBox.h"
#include "ui/shell/StandInStartupScreen.h"
#include "ui/shell/StandInToasts.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa
{

class AppActions;
class TonalithPluginProcessor;

// The plug-in window of one instance. It owns the objects that show the
// controller's progress, questions, toasts and start-up, lends them to the
// controller in one EditorServices once built and takes them back as it
// closes. Views of its own take the stand-ins' places in that same object
// one by one. Message thread only.
class VexaWaveEditor : public juce::AudioProcessorEditor
{
public:
    VexaWaveEditor (TonalithPluginProcessor& processor, AppActions& controller);
    ~VexaWaveEditor() override;

    EditorServices& getServices() noexcept { return services; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::WeakReference<AppActions> controller;
    StandInStartupScreen startupScreen;
    StandInModalBox modalBox;
    StandInQuestionBox questionBox { *this };
    StandInToasts toasts { *this };
    // Taken back from the controller in the destructor, before any service above goes.
    EditorServices services;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexaWaveEditor)
};

} // namespace vexa
