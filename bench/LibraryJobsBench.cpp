#include "database/LocalDataService.h"
#include "indexing/LibraryJobServices.h"
#include "indexing/RefreshLibraryJob.h"
#include "indexing/ScanAndTagJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

namespace
{
    // One small real WAV file, written once and copied byte for byte.
    juce::MemoryBlock wavBytes()
    {
        juce::MemoryBlock block;
        {
            auto* stream = new juce::MemoryOutputStream (block, false);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, 1, 16, {}, 0));
            juce::AudioBuffer<float> buffer (1, 64);
            buffer.clear();
            writer->writeFromAudioSampleBuffer (buffer, 0, 64);
        }
        return block;
    }

    // Packs of nested folders with sample-like names: packs x folders x files.
    juce::File makeTree (const juce::String& name, int packs, int foldersPerPack, int filesPerFolder)
    {
        static const char* const words[] { "Kick", "Snare", "Hat", "Clap", "Bass", "Pad", "Lead", "FX", "Perc", "Vox" };
        const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        root.deleteRecursively();
        const auto bytes = wavBytes();

        for (int p = 0; p < packs; ++p)
            for (int f = 0; f < foldersPerPack; ++f)
            {
                const auto folder = root.getChildFile ("Pack " + juce::String (p) + " Deep House").getChildFile (juce::String (words[f % 10]) + " Loops " + juce::String (f))
                                        .getChildFile ("Wet");
                folder.createDirectory();

                for (int i = 0; i < filesPerFolder; ++i)
                    folder.getChildFile ("DH_" + juce::String (words[(f + i) % 10]) + "_" + juce::String (i) + "_120bpm Fmaj.wav")
                        .replaceWithData (bytes.getData(), bytes.getSize());
            }

        return root;
    }

    struct Library
    {
        explicit Library (const juce::File& databaseFile)
        {
            library->clear();
            tags->resetTree();
            tags->clearFileTagMap();
            databaseFile.getParentDirectory().createDirectory();
            data.open (databaseFile, true);
            data.tags().loadTags();
        }

        ~Library() { library->clear(); }

        juce::SharedResourcePointer<vexa::LibraryState> library;
        juce::SharedResourcePointer<vexa::TagsModel> tags;
        juce::SharedResourcePointer<vexa::MainLog> log;
        vexa::LocalDataService data;
        vexa::LibraryJobServices services { data, *library, *tags, *log };
    };

    // Scans a generated tree of 20,000 audio files into a fresh database: files per second.
    void scanAndTag (benchmark::State& state)
    {
        const auto root = makeTree ("scan-bench", 20, 10, 100);
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("scan-bench-db");
        int run = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto library = std::make_unique<Library> (folder.getChildFile ("vexa" + juce::String (run++) + ".db3"));
            state.ResumeTiming();

            vexa::ScanAndTagJob job (library->services, nullptr, {});
            job.setFolder (root);
            job.run();

            state.PauseTiming();
            if (! job.getResult().complete || job.getResult().source->getFileCount() != 20000)
                state.SkipWithError ("the scan did not store every file");
            library.reset();
            state.ResumeTiming();
        }

        state.SetItemsProcessed (state.iterations() * 20000);
        folder.deleteRecursively();
        root.deleteRecursively();
    }

    // Refreshes a scanned, unchanged library of 100,000 files.
    void refreshUnchanged (benchmark::State& state)
    {
        const auto root = makeTree ("refresh-bench", 50, 20, 100);
        Library library (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("refresh-bench-db/vexa.db3"));

        {
            vexa::ScanAndTagJob scan (library.services, nullptr, {});
            scan.setFolder (root);
            scan.run();

            if (scan.getResult().source == nullptr || scan.getResult().source->getFileCount() != 100000)
                state.SkipWithError ("the library was not scanned whole");
        }

        for (auto _ : state)
        {
            vexa::RefreshLibraryJob job (library.services, nullptr);
            job.run();

            if (job.changed)
                state.SkipWithError ("an unchanged library was found changed");
        }

        state.SetItemsProcessed (state.iterations() * 100000);
        root.deleteRecursively();
    }
}

BENCHMARK (scanAndTag)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (refreshUnchanged)->Unit (benchmark::kMillisecond)->Iterations (5);
