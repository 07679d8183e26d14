/*
 * Times PackSourceBuilder::addPackFiles on one large generated reply, with no server involved. The
 * reply is built once before the loop, so only parsing and storing it are timed. A PackBuilderRun
 * made while the timer is paused supplies each pass with its own database file and a cleared
 * library register, and the source is then looked up by product id to check its file count.
 */
#include "PackBuilderRun.h"
#include "database/LocalDataService.h"
#include "online/PackSourceBuilder.h"
#include "online/ProductLists.h"
#include "state/StringHash.h"
#include "state/TagsModel.h"

#include <benchmark/benchmark.h>

namespace
{
// A pack-contents reply of 50,000 samples in 100 folders, each with two
// tags of the standard tree and full meta.
std::string makeContents (int count)
{
    static const char* const words[] { "Kick", "Snare", "Hat", "Clap", "Bass", "Pad", "Lead", "FX", "Perc", "Vox" };
    juce::MemoryOutputStream out;
    out << "{\"rootFolder\": \"Bench Pack\", \"contents\": [";

    for (int i = 0; i < count; ++i)
    {
        const auto word = juce::String (words[i % 10]);
        // Ten divides 100, so a folder number always goes with the same word and there are exactly
        // 100 folders: i = 123 gives "/Clap Loops 23/BP_Clap_123.wav". Having i in the name keeps
        // the paths distinct.
        out << (i > 0 ? "," : "") << "{\"filename\": \"BP_" << word << "_" << i << ".wav\", \"filePath\": \"/" << word << " Loops " << (i % 100)
            << "/BP_" << word << "_" << i << ".wav\", \"fileSize\": \"123456\", \"s3UriLocation\": \"https://s3.example/p/" << i
            << ".wav\", \"previewUri\": \"https://s3.example/v/" << i << ".ogg\", \"meta\": {\"bpm\": \"124\", \"length\": \"2500\", \"key\": \"5\", \"hash\": \""
            << (juce::int64) (1000000 + i) << "\", \"loop\": true, \"peak\": \"0.8\"}, \"tags\": [{\"taghash\": \""
            << vexa::stringHash (word) << "\"}, {\"taghash\": \"" << vexa::stringHash ("Loops") << "\"}]}";
    }

    out << "]}";
    return out.toString().toStdString();
}

// Pack contents of 50,000 entries into a fresh database: source, rows, tags and settings.
void packContentsToSource (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto reply = juce::String::fromUTF8 (makeContents (count).c_str());
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pack-source-bench");
    int runs = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto run = std::make_unique<vexa::bench::PackBuilderRun> (folder, runs++);
        vexa::Product product;
        product.id = 4242;
        product.title = "Bench Pack";
        product.archiveLinks = { "bench.zip" };
        state.ResumeTiming();

        run->builder->addPackFiles (product, reply);

        state.PauseTiming();
        const auto source = run->library->findSourceByProductId (4242);
        // The null test comes first because the lookup may find no source.
        if (source == nullptr || source->getFileCount() != count)
            state.SkipWithError ("the pack source does not hold every file");
        // Clears the shared register while the timer is paused; the next pass adds the same
        // product id again.
        run.reset();
        state.ResumeTiming();
    }

    state.SetItemsProcessed (state.iterations() * count);
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (packContentsToSource)->Arg (50000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
