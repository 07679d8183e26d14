// The suggestion pass of the search field in the real editor on 100,000
// files, also with 10,000 tags and 200 libraries. A keystroke end to end, until
// the window has painted, is KeystrokePaintBench's.

#include "BenchEditorHost.h"

#include "state/LibraryState.h"
#include "state/StringHash.h"
#include "state/TagsModel.h"
#include "ui/browser/TypeAheadDropdown.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
using namespace vexa;
using Clock = std::chrono::steady_clock;

// Times how long the search field takes to gather its suggestions, without the painting that
// follows. OpenField opens the editor through the host, finds the field in it and waits for the
// search index; the field pointer belongs to the editor and is valid only while that is open. Each
// benchmark must ask refuseUnlessReady before touching the field, and return if it says true. The
// text is then set outside the timed span and only gatherSuggestions is clocked.
struct OpenField
{
    bench::EditorHost host;
    std::unique_ptr<VexaWaveEditor> editor;
    TypeAheadDropdown* field = nullptr;

    OpenField() { open(); }
    void open()
    {
        editor = host.open();
        editor->setSize (1400, 900);
        field = bench::EditorHost::searchFieldOf (*editor);
        const auto indexReady = bench::EditorHost::waitForSearchIndex();
        test::flushMessages();
        ready = field != nullptr && indexReady;
    }

    // Stops the benchmark with a message instead of typing into nothing.
    bool refuseUnlessReady (benchmark::State& state) const
    {
        // A missing field is reported ahead of an index that is not ready, as both leave ready
        // false.
        if (! ready)
            state.SkipWithError (field == nullptr ? "the editor has no search field" : "the search index never became ready");
        return ! ready;
    }

    // Initialised before the constructor body runs, so the value open() sets there is kept.
    bool ready = false;

    ~OpenField() { host.close (editor); }
};

void SearchFieldSuggestionPass (benchmark::State& state)
{
    OpenField open;
    if (open.refuseUnlessReady (state))
        return;
    // The false sets the text without a change message, so the pass below is the one started by
    // hand.
    open.field->getEditor().setText ("Ki", false);
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        open.field->gatherSuggestions (true);
        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        times.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }
    std::sort (times.begin(), times.end());
    // The upper middle value: of 100 sorted times, index 50.
    state.counters["median_ms"] = times[times.size() / 2];
}
BENCHMARK (SearchFieldSuggestionPass)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (100);

// The same pass over 10,000 tags in use (tags, genres and labels, 2,000 of
// them beginning with one letter) and 200 libraries.
void SearchFieldSuggestionPassTenThousandTags (benchmark::State& state)
{
    OpenField open;
    if (open.refuseUnlessReady (state))
        return;
    // Shared resources: the same objects the open editor works with, so what is added here reaches
    // its suggestions.
    juce::SharedResourcePointer<TagsModel> tags;
    juce::SharedResourcePointer<LibraryState> library;
    const TagNode::TagType types[] = { TagNode::standardTag, TagNode::genreTag, TagNode::labelTag };
    for (int i = 0; i < 10000; ++i)
    {
        // The first 2,000 names are kword0 to kword1999. Later ones cycle through the alphabet,
        // such as yword2000, which brings 308 more under k.
        const auto name = (i < 2000 ? juce::String ("k") : juce::String::charToString ((juce::juce_wchar) ('a' + i % 26)))
                          + "word" + juce::String (i);
        tags->createTag (TagNode::firstUserTagId + 1 + i, name, TagNode::notStoredId, 1 + i % 7, types[i % 3],
                         stringHash (name.toLowerCase()));
    }
    // Done once after the whole batch rather than for each tag.
    tags->sortTags();
    tags->registerKeywords();
    for (int i = 0; i < 200; ++i)
    {
        FileSourceInfo info;
        info.status = 0x1;
        // The ids 10000 to 10199 are used again at the end to remove these libraries.
        library->addSource (10000 + i, juce::File ("/nowhere/Library " + juce::String (i)), 0,
                            (i % 4 == 0 ? "Kit " : "Library ") + juce::String (i), info, false);
    }

    const char* texts[] = { "k", "kw", "kword1", "Ki", "Li", "Library 1", "a b" };
    std::vector<double> times;
    size_t i = 0, rows = 0;
    for (auto _ : state)
    {
        // Seven texts in turn over 140 iterations give each 20 passes.
        open.field->getEditor().setText (texts[i++ % std::size (texts)], false);
        const auto start = Clock::now();
        open.field->gatherSuggestions (true);
        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        times.push_back (ms);
        // Taken after the clock has stopped, so counting rows costs the figure nothing.
        rows = std::max (rows, (size_t) open.field->getNumRows());
        state.SetIterationTime (ms / 1000.0);
    }
    std::sort (times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    // The times are sorted, so the last is the slowest.
    state.counters["worst_ms"] = times.back();
    state.counters["most_rows"] = (double) rows;
    // The library state is shared within the process, so these entries could outlive this
    // benchmark.
    for (int i2 = 0; i2 < 200; ++i2)
        library->removeSource (10000 + i2);
}
BENCHMARK (SearchFieldSuggestionPassTenThousandTags)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (140);

} // namespace
