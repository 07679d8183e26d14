#pragma once

#include "controller/AppActions.h"
#include "engine/TonalithPluginProcessor.h"
#include "support/RecordingEditorServices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace vexa::test
{

// Stands in for the plug-in window: a real editor component that lends its
// controller recording services once built and takes them back as it closes,
// telling its processor itself, so a test may simply delete it.
class RecordingEditor : public juce::AudioProcessorEditor
{
public:
    explicit RecordingEditor (TonalithPluginProcessor& p)
        : juce::AudioProcessorEditor (p),
          processor (p),
          controller (dynamic_cast<AppActions*> (p.getController()))
    {
        setSize (200, 100);
        open()[&processor] = this;

        if (auto* c = controller.get())
            c->attachEditor (services.get());
    }

    ~RecordingEditor() override
    {
        if (auto* c = controller.get())
            c->detachEditor (services.get());

        open().erase (&processor);
        processor.editorBeingDeleted (this);
    }

    // The processor's open recording editor, null without one.
    static RecordingEditor* of (TonalithPluginProcessor& p)
    {
        const auto found = open().find (&p);
        return found != open().end() ? found->second : nullptr;
    }

    TonalithPluginProcessor& processor;
    RecordingEditorServices services { this };

private:
    static std::map<TonalithPluginProcessor*, RecordingEditor*>& open()
    {
        static std::map<TonalithPluginProcessor*, RecordingEditor*> editors;
        return editors;
    }

    juce::WeakReference<AppActions> controller;
};

// Opens the editor of a processor whose factory makes recording editors.
inline RecordingEditor* openEditor (TonalithPluginProcessor& processor)
{
    processor.createEditorIfNeeded();
    return RecordingEditor::of (processor);
}

} // namespace vexa::test
