// The libraries page built for 300 libraries (its rows made as it
// initialises), and one folder level of 2,000 sub-folders opened in a
// library's tree. Targets: 50 ms and 30 ms.

#include "controller/AppActions.h"
#include "state/LibraryState.h"
#include "state/LibraryTreeState.h"
#include "state/VexaModel.h"
#include "ui/sidepanel/FolderView.h"
#include "ui/sidepanel/LocationsView.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace vexa;

void librariesPage300 (benchmark::State& state)
{
    juce::SharedResourcePointer<LibraryState> library;
    library->clear();
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (int i = 1; i <= 300; ++i)
        library->addSource (i, root.getChildFile ("Library " + juce::String (i)), 1000 + i, "Library " + juce::String (i),
                            FileSourceInfo { 100, SourceStatus::UpToDate, 100, 100, i, 0 }, false);
    AppActions actions (nullptr);

    for (auto _ : state)
    {
        LocationsView page;
        page.setSize (303, 600);
        ActionComponent::setActionsAndInit (page, &actions);
        benchmark::DoNotOptimize (page.getList()->getRows().size());
    }
    library->clear();
}
BENCHMARK (librariesPage300)->Unit (benchmark::kMillisecond);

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
        benchmark::DoNotOptimize (view.getChildViews().size());
    }
}
BENCHMARK (openFolderOf2000)->Unit (benchmark::kMillisecond);
} // namespace
