#pragma once

#include "controller/AppActions.h"
#include "controller/StartupReport.h"
#include "database/LocalDataService.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/DataFolder.h"
#include "state/FavouritesModel.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/SourceStatus.h"
#include "state/VexaModel.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/TestHelpers.h"
#include "support/ThreadStacks.h"
#include "ui/editor/VexaWaveEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vexa::test
{

// The real editor of an instance started on a generated library in the data
// folder, laid out off-screen and drawn with the framework's snapshot. Views
// are checked by the rectangles they occupy and the colours they draw.
struct EditorFixture : ::testing::Test
{
    // Set by a test before SetUp to start on another library size (0: none).
    int librarySize = 200;
    // The generated libraries' folders never exist; unless a test wants to be
    // asked about them, they are flagged as known to be missing.
    bool keepLibrariesMissing = true;
    // Set by a test before SetUp to change the generated library before it is written.
    std::function<void (GeneratedLibrary&)> shapeLibrary;

    juce::SharedResourcePointer<LocalDataService> dataService;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<FavouritesModel> favourites;
    TempFolder folder;
    std::unique_ptr<GeneratedLibrary> generated;
    std::unique_ptr<TonalithPluginProcessor> processor;
    std::unique_ptr<VexaWaveEditor> editor;

    void SetUp() override
    {
        forgetEverything();
        if (librarySize > 0)
        {
            generated = std::make_unique<GeneratedLibrary> (folder.get(), librarySize);
            if (keepLibrariesMissing)
                generated->keepLocalSourcesMissing();
            if (shapeLibrary != nullptr)
                shapeLibrary (*generated);
            ASSERT_TRUE (dataService->open (getDatabaseFile(), true));
            auto db = openDirectly (getDatabaseFile());
            generated->writeTo (db);
            dataService->close();
        }
        // As a host makes it: the product's own processor, controller, editor and look-and-feel.
        processor.reset (dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()));
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
        forgetEverything();
    }

    void forgetEverything()
    {
        dataService->close();
        library->clear();
        favourites->clear();
        getDatabaseFile().deleteFile();
        flushMessages();
    }

    AppActions& actions() { return *dynamic_cast<AppActions*> (processor->getController()); }

    // Whether the start-up's analysis still runs; the generated local
    // libraries are kept missing, so only the pack is analysed.
    bool analysisBusy() const
    {
        for (const auto& source : library->getSources())
            if (source->hasStatus (SourceStatus::busyMask) && ! library->isKeepMissing (source->getId()))
                return true;
        return library->getBeingAnalysedSourceId() != LibraryState::noAnalysisSource;
    }
    LayoutState& layout() { return *actions().getModel().getLayoutState(); }

    // Opens the editor as a host does and waits until the interface is built.
    VexaWaveEditor& openEditor (bool waitUntilBuilt = true)
    {
        editor.reset (dynamic_cast<VexaWaveEditor*> (processor->createEditorIfNeeded()));
        if (waitUntilBuilt)
        {
            const bool built = runMessageLoopUntil ([this] { return editor->isContentBuilt(); });
            EXPECT_TRUE (built) << "start-up status \"" << actions().getStartupReport().getStatus()
                                << "\", still starting: " << actions().isStartingUp()
                                << ", error \"" << actions().getStartupReport().getError() << "\"";
            if (! built)
                printStacksOf (getpid());
        }
        flushMessages();
        if (waitUntilBuilt)
            answerQuestions();
        return *editor;
    }

    // Answers with its first button whatever the start-up shows in the modal
    // box, and waits out its jobs (a generated library is analysed again), so
    // the shell shows unobstructed.
    void answerQuestions()
    {
        flushMessages();
        auto* box = dynamic_cast<juce::Component*> (editor->getServices().modals);
        const auto firstButton = [box]() -> juce::Button*
        {
            for (auto* child : box->getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
                    return button;
            return nullptr;
        };
        for (int answered = 0; box != nullptr && box->isVisible() && answered < 10; ++answered)
        {
            runMessageLoopUntil ([&]
                                 { return ! box->isVisible() || firstButton() != nullptr; },
                                 30000);
            if (auto* button = box->isVisible() ? firstButton() : nullptr)
                button->triggerClick();
            flushMessages();
        }
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        flushMessages();
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    juce::Component* childNamed (const juce::String& className)
    {
        for (auto* child : editor->getChildren())
            if (juce::String (typeid (*child).name()).contains (className))
                return child;
        return nullptr;
    }
};

} // namespace vexa::test
