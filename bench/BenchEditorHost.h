#pragma once

// One plug-in instance started, as a host makes it, on a generated library of
// 100,000 files written once per process into the data folder (or on the
// search benchmark's library of any size); for the benchmarks of the editor
// and its views.

#include "GeneratedSearchLibrary.h"

#include "controller/AppActions.h"
#include "database/DatabaseIntegrityCheck.h"
#include "database/LocalDataService.h"
#include "database/SearchIndex.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/DataFolder.h"
#include "state/LibraryState.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/TestHelpers.h"
#include "ui/browser/SearchView.h"
#include "ui/browser/TypeAheadDropdown.h"
#include "ui/editor/VexaWaveEditor.h"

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
        if (installed() != editorLibraryFiles)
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
            installed() = editorLibraryFiles;
        }
        start();
    }

    // On the search benchmark's library of numFiles files (25 libraries,
    // 300 tags; kept between runs in VEXA_SEARCH_BENCH_DIR), its local
    // libraries known to be missing as their folders never exist.
    explicit EditorHost (int numFiles)
    {
        if (installed() != -numFiles)
        {
            const auto kept = keptLibrary (numFiles);
            juce::SharedResourcePointer<LocalDataService> data;
            data->close();
            const auto target = getDatabaseFile();
            for (const auto* suffix : { "", DatabaseIntegrityCheck::walSuffix, DatabaseIntegrityCheck::shmSuffix,
                                        DatabaseIntegrityCheck::closeRecordSuffix })
                juce::File (target.getFullPathName() + suffix).deleteFile();
            target.getParentDirectory().createDirectory();
            kept.copyFileTo (target);
            {
                auto db = test::openDirectly (target);
                db.exec ("UPDATE filesources SET status = status | 16 WHERE (status & 128) = 0");
            }
            DatabaseIntegrityCheck::noteCleanClose (target);
            juce::SharedResourcePointer<LibraryState>()->clear();
            installed() = -numFiles;
        }
        start();
    }

    void start()
    {
        processor.reset (dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()));
        test::runMessageLoopUntil ([this]
                                   { return ! processor->getController()->isStartingUp(); },
                                   60000);
        test::flushMessages();
    }

    // Which library the data folder holds: the tests' (its size) or the
    // search benchmark's (minus its size); 0 for none yet.
    static int& installed()
    {
        static int which = 0;
        return which;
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

    // The search field of an open editor, or null.
    static TypeAheadDropdown* searchFieldOf (VexaWaveEditor& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* bar = dynamic_cast<SearchView*> (child))
                return &bar->getSearchField();
        return nullptr;
    }

    // Keystrokes are timed once the search index has loaded in the
    // background; until then searches are answered by SQL (the start-up's
    // concern, measured by its own benchmark).
    static bool waitForSearchIndex()
    {
        juce::SharedResourcePointer<LocalDataService> data;
        return test::runMessageLoopUntil ([&data]
                                          { return data->getSearchIndex().isTakenIn(); },
                                          120000);
    }

    void close (std::unique_ptr<VexaWaveEditor>& editor)
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        test::flushMessages();
    }
};

} // namespace vexa::bench
