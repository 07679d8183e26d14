/*
 * Times one tag lookup on a fixed path, once with keyword matching and once with word matching, on
 * a model filled before the timed loop starts.
 */
#include "indexing/TagMatcher.h"
#include "state/TagsModel.h"

#include <benchmark/benchmark.h>

namespace
{
    // A typical sample path against the built-in dictionary, keyword and word modes.
    void tagsForPath (benchmark::State& state)
    {
        vexa::TagsModel model;
        model.loadTagTree();
        model.registerKeywords();
        juce::SharedResourcePointer<vexa::MainLog> log;
        vexa::TagMatcher matcher { model, *log };

        const auto sep = juce::String::charToString (juce::File::getSeparatorChar());
        const auto stop = sep + "Samples";
        const auto path = stop + sep + "Vexa Packs" + sep + "Deep House Essentials" + sep + "One Shots" + sep + "Drums"
                          + sep + "DHE_Kick_Punchy_Tight_01 (Fmaj) 808-style.wav";
        // Arg (0) gives false and Arg (1) true, so the two registered runs differ in this flag
        // alone.
        const auto useWords = state.range (0) != 0;

        for (auto _ : state)
            benchmark::DoNotOptimize (matcher.getTagsForPath (path, stop, useWords));
    }
}

BENCHMARK (tagsForPath)->Arg (0)->Arg (1);
