// The editor window on a generated library of 100,000 files: from the host
// asking for the editor to the first complete paint of the built interface,
// and the process's memory over 100 openings and closings. (The idle editor's
// CPU is measured on the Standalone in its own event loop: bench/idle-standalone.)

#include "controller/AppActions.h"
#include "database/LocalDataService.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/DataFolder.h"
#include "state/LibraryState.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/TestHelpers.h"
#include "ui/shell/VexaWaveEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace vexa;

constexpr int libraryFiles = 100000;

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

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
            test::GeneratedLibrary library (samples.get(), libraryFiles);
            library.createFolders();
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

void EditorToFirstPaint (benchmark::State& state)
{
    EditorHost host;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto editor = host.open();
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (image.getWidth());
        state.SetIterationTime (elapsed);
        host.close (editor);
    }
}
BENCHMARK (EditorToFirstPaint)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

void OpenAndClose100Times (benchmark::State& state)
{
    EditorHost host;
    for (int warm = 0; warm < 3; ++warm)
    {
        auto editor = host.open();
        host.close (editor);
    }
    for (auto _ : state)
    {
        const auto before = residentMegabytes();
        for (int i = 0; i < 100; ++i)
        {
            auto editor = host.open();
            host.close (editor);
        }
        state.counters["rss_growth_mb"] = residentMegabytes() - before;
    }
}
BENCHMARK (OpenAndClose100Times)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
