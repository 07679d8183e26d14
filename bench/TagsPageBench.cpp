/*
 * Measures two pieces of tag interface work on a large made-up tag set: rebuilding the A to Z
 * list, and one keystroke in the add-tag picker. Both fill the process-wide TagsModel first,
 * outside the timed loop, and empty it at the end so that its tags do not reach the next
 * benchmark.
 */
#include "state/StringHash.h"
#include "state/TagsModel.h"
#include "ui/sidepanel/AddTagSelector.h"
#include "ui/sidepanel/TagsAtoZView.h"

#include <benchmark/benchmark.h>

namespace
{
// 10,000 tags in use, 2,000 of them starting with one letter.
void fillTags (vexa::TagsModel& model)
{
    model.clear();
    model.resetTree();
    for (int i = 0; i < 10000; ++i)
    {
        // i = 0 gives atag0 and i = 2000 gives btag2000, since 2000 % 25 is 0. The 8,000 tags
        // after the first 2,000 spread evenly over b to z, 320 to a letter.
        const auto name = (i < 2000 ? juce::String ("a") : juce::String::charToString ((juce::juce_wchar) ('b' + i % 25)))
                          + "tag" + juce::String (i);
        model.createTag (vexa::TagNode::firstUserTagId + 1 + i, name, vexa::TagNode::notStoredId, 1 + i % 7,
                         vexa::TagNode::standardTag, vexa::stringHash (name.toLowerCase()));
    }
    model.sortTags();
    model.registerKeywords();
}

// The standard-tag list built from scratch, as on a structure notice.
void tagsAtoZRebuild (benchmark::State& state)
{
    juce::SharedResourcePointer<vexa::TagsModel> model;
    fillTags (*model);
    vexa::TagsAtoZView view (vexa::TagNode::standardTag, true);
    view.setSize (304, 500);
    view.init();
    for (auto _ : state)
        view.rebuild();
    size_t rows = 0;
    for (auto& section : view.getHolder()->sections)
        rows += section->getItems().size();
    state.counters["rows"] = static_cast<double> (rows);
    model->clear();
}

// One keystroke in the add-tag picker: three scans and the validity check.
void pickerKeystroke (benchmark::State& state)
{
    juce::SharedResourcePointer<vexa::TagsModel> model;
    fillTags (*model);
    vexa::AddTagSelector picker;
    picker.setBounds (0, 0, 280, 30);
    picker.showPermanently();
    const juce::String texts[] = { "a", "at", "b", "btag1" };
    int next = 0;
    for (auto _ : state)
    {
        // Cycles through the four texts, so iterations one to four type a, at, b and btag1, and
        // the fifth types a again.
        picker.getEditor().setText (texts[next++ % 4], false);
        picker.updateSuggestions();
        benchmark::DoNotOptimize (picker.isNewTagNameValid (picker.getText()));
    }
    state.counters["rowsForB"] = picker.getNumRows();
    model->clear();
}
} // namespace

BENCHMARK (tagsAtoZRebuild)->Unit (benchmark::kMillisecond);
BENCHMARK (pickerKeystroke)->Unit (benchmark::kMillisecond);
