// The libraries page built for 300 libraries (its rows made as it
// initialises), its rows rebuilt (a sort-order change), one folder level of
// 2,000 sub-folders opened in a library's tree, and the page's first opening
// in a fresh instance. Targets: 50 ms, 50 ms, 30 ms and 50 ms.

#include "controller/AppActions.h"
#include "state/LibraryState.h"
#include "state/LibraryTreeState.h"
#include "state/VexaModel.h"
#include "ui/kit/FolderView.h"
#include "ui/sidepanel/LocationsView.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace vexa;

// Delivers every message posted so far, without the test helpers' 5 ms
// slices of waiting.
void deliverPosted()
{
    auto arrived = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([arrived]
                                     { *arrived = true; });
    while (! *arrived)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

void add300Libraries (LibraryState& library)
{
    library.clear();
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (int i = 1; i <= 300; ++i)
        library.addSource (i, root.getChildFile ("Library " + juce::String (i)), 1000 + i, "Library " + juce::String (i),
                           FileSourceInfo { 100, SourceStatus::UpToDate, 100, 100, i, 0 }, false);
}

void librariesPage300 (benchmark::State& state)
{
    juce::SharedResourcePointer<LibraryState> library;
    add300Libraries (*library);
    AppActions actions (nullptr);

    for (auto _ : state)
    {
        LocationsView page;
        page.setSize (303, 600);
        ActionComponent::setActionsAndInit (page, &actions);
        // Built once the rows' first updates, which they ask for, have landed.
        deliverPosted();
        benchmark::DoNotOptimize (page.getList()->getRows().size());
    }
    library->clear();
}
BENCHMARK (librariesPage300)->Unit (benchmark::kMillisecond);

void librariesPage300Refresh (benchmark::State& state)
{
    juce::SharedResourcePointer<LibraryState> library;
    add300Libraries (*library);
    AppActions actions (nullptr);
    LocationsView page;
    page.setSize (303, 600);
    ActionComponent::setActionsAndInit (page, &actions);

    deliverPosted();

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (page.getList()->rebuildRows (true));
        deliverPosted();
    }

    library->clear();
}
BENCHMARK (librariesPage300Refresh)->Unit (benchmark::kMillisecond);

void openFolderOf2000 (benchmark::State& state)
{
    AppActions actions (nullptr);
    auto* tree = actions.getModel().getLibraryTreeState();
    juce::ValueTree folder (FolderState::Ids::folderId);
    folder.setProperty (FolderState::Ids::folderId, 1, nullptr);
    folder.setProperty (FolderState::Ids::folderName, "/samples/Big", nullptr);
    folder.setProperty (FolderState::Ids::folderIsParent, true, nullptr);
    folder.setProperty (FolderState::Ids::folderDepth, 0, nullptr);
    folder.setProperty (FolderState::Ids::folderOpen, true, nullptr);
    for (int i = 0; i < 2000; ++i)
    {
        juce::ValueTree child (FolderState::Ids::folderId);
        child.setProperty (FolderState::Ids::folderId, 10 + i, nullptr);
        child.setProperty (FolderState::Ids::folderName, "/samples/Big/Folder " + juce::String (i), nullptr);
        child.setProperty (FolderState::Ids::folderIsParent, i % 2 == 0, nullptr);
        child.setProperty (FolderState::Ids::folderFileCount, i, nullptr);
        child.setProperty (FolderState::Ids::folderDepth, 1, nullptr);
        child.setProperty (FolderState::Ids::folderOpen, false, nullptr);
        folder.appendChild (child, nullptr);
    }
    const FolderState root (tree, folder, nullptr);

    for (auto _ : state)
    {
        FolderView view (&actions, root, false);
        // Opened once the views' first updates have landed; undelivered, they
        // would pile up for the next benchmark.
        deliverPosted();
        benchmark::DoNotOptimize (view.getChildViews().size());
    }
}
BENCHMARK (openFolderOf2000)->Unit (benchmark::kMillisecond);

// The first opening in a fresh instance, whose tree has no node yet for the
// libraries' root folders: each row adds one, and the plug-in state store
// writes the whole state once for all of them when the loop turns.
void librariesPage300FirstOpen (benchmark::State& state)
{
    juce::SharedResourcePointer<LibraryState> library;
    add300Libraries (*library);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto actions = std::make_unique<AppActions> (nullptr);
        state.ResumeTiming();
        {
            LocationsView page;
            page.setSize (303, 600);
            ActionComponent::setActionsAndInit (page, actions.get());
            deliverPosted();
        }
        state.PauseTiming();
        actions.reset();
        state.ResumeTiming();
    }
    library->clear();
}
BENCHMARK (librariesPage300FirstOpen)->Unit (benchmark::kMillisecond);
} // namespace
