#pragma once

// One plug-in instance started, as a host makes it, on a generated library of
// 100,000 files written once per process into the data folder; for the
// benchmarks of the editor and its views.

#include "controller/AppActions.h"
#include "database/LocalDataService.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/DataFolder.h"
#include "state/LibraryState.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/TestHelpers.h"
#include "ui/shell/VexaWaveEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vexa::bench
{

inline constexpr int editorLibraryFiles = 100000;

// One instance started on the generated library, as a host makes it.
struct EditorHost
{
    std::unique_ptr<TonalithPluginProcessor> processor;

    EditorHost()
    {
        static bool generated = false;
        if (! generated)
        {
            juce::SharedResourcePointer<LocalDataService> data;
            test::TempFolder samples;
            test::GeneratedLibrary library (samples.get(), editorLibraryFiles);
            library.keepLocalSourcesMissing();
            data->close();
            getDatabaseFile().deleteFile();
            data->open (getDatabaseFile(), true);
            auto db = test::openDirectly (getDatabaseFile());
            library.writeTo (db);
            data->close();
            juce::SharedResourcePointer<LibraryState>()->clear();
            generated = true;
        }
        processor.reset (dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()));
        test::runMessageLoopUntil ([this]
                                   { return ! processor->getController()->isStartingUp(); },
                                   60000);
        test::flushMessages();
    }

    ~EditorHost()
    {
        processor.reset();
        test::flushMessages();
    }

    std::unique_ptr<VexaWaveEditor> open()
    {
        std::unique_ptr<VexaWaveEditor> editor (dynamic_cast<VexaWaveEditor*> (processor->createEditorIfNeeded()));
        test::runMessageLoopUntil ([&editor]
                                   { return editor->isContentBuilt(); },
                                   30000);
        return editor;
    }

    void close (std::unique_ptr<VexaWaveEditor>& editor)
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        test::flushMessages();
    }
};

} // namespace vexa::bench
