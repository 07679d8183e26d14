/*
 * Gives tests of library jobs a database, a folder for audio files and recorders in place of the
 * usage event and folder sync services. A test writes WAV files, runs a job over them with the
 * shared services bundle, then checks the database by SQL and the recorders by their copied lists.
 * The library and the tags model are shared by the whole process, so both are cleared before and
 * after each test.
 */
#pragma once

#include "database/LocalDataService.h"
#include "indexing/LibraryJobServices.h"
#include "indexing/ScanAndTagJob.h"
#include "support/DatabaseTestHelpers.h"
#include "support/FakeOverlay.h"
#include "support/FixtureSource.h"
#include "support/LibraryFixture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace vexa::test
{

// Records the usage events a job sends.
class RecordingUsageEvents : public UsageEvents
{
public:
    void logEvent (int type, const juce::var& data) override
    {
        // Turned into text at once, because a var can refer to a shared object that changes later.
        // The lock lets a job log from another thread while the test reads.
        const std::lock_guard<std::mutex> guard (lock);
        events.emplace_back (type, juce::JSON::toString (data, true));
    }

    std::vector<std::pair<int, juce::String>> get() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return events;
    }

private:
    mutable std::mutex lock;
    std::vector<std::pair<int, juce::String>> events;
};

// Records what the jobs and actions ask of the folder sync service.
class RecordingSync : public LibrarySync
{
public:
    void startWatching (const juce::File& root) override { add ("watch " + root.getFullPathName()); }
    void stopWatching (const juce::File& root) override { add ("unwatch " + root.getFullPathName()); }
    void startAutoSync() override { add ("auto sync"); }
    void stopStartupRefresh() override { add ("stop start-up refresh"); }

    juce::StringArray get() const
    {
        // Returns a copy made under the lock, so the caller can go through it while calls still
        // arrive.
        const std::lock_guard<std::mutex> guard (lock);
        return calls;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> guard (lock);
        calls.clear();
    }

private:
    void add (const juce::String& call)
    {
        const std::lock_guard<std::mutex> guard (lock);
        calls.add (call);
    }

    mutable std::mutex lock;
    juce::StringArray calls;
};

// A real database in a private folder with the built-in tag dictionary stored,
// an empty library, and the services a library job is given.
class LibraryJobFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tags->resetTree();
        tags->clearFileTagMap();
        // ASSERT leaves SetUp on failure, so loadTags() never runs on a database that did not
        // open.
        ASSERT_TRUE (service.open (databaseFile, true));
        service.tags().loadTags();
    }

    void TearDown() override
    {
        // Acquiring succeeds only if no job still holds the flag, and the release gives back what
        // this check took. EXPECT rather than ASSERT, so the cleaning below runs even after a
        // failure.
        EXPECT_TRUE (library->tryAcquireLibraryOperation()) << "a job left the library-operation flag held";
        library->releaseLibraryOperation();
        library->clear();
        flushMessages();
        tags->resetTree();
        tags->clearFileTagMap();
    }

    // A small real WAV file below the fixture folder.
    juce::File wav (const juce::String& relativePath)
    {
        const auto file = folder / relativePath;
        EXPECT_TRUE (writeWav (file, 64)) << relativePath;
        return file;
    }

    // Many files quickly: the bytes of one real WAV file, copied.
    void wavs (const juce::String& folderPath, const juce::String& namePrefix, int count, int perFolder = 100)
    {
        // Loaded once per test. The template stays on disk, so a test rooted at the fixture folder
        // has that file besides the count asked for.
        if (templateWav.isEmpty())
        {
            const auto first = wav ("template/template.wav");
            first.loadFileAsData (templateWav);
        }

        for (int i = 0; i < count; ++i)
        {
            // With 250 files and 100 per folder, f0 and f1 get 100 each and f2 gets 50; number 150
            // is "f1/<prefix> 150.wav".
            const auto file = folder / (folderPath + "/f" + juce::String (i / perFolder) + "/" + namePrefix + " " + juce::String (i) + ".wav");
            file.getParentDirectory().createDirectory();
            file.replaceWithData (templateWav.getData(), templateWav.getSize());
        }
    }

    TaggingResult scan (const juce::File& root, ThreadWithModal::Overlay* overlay = nullptr)
    {
        ScanAndTagJob job (services, overlay, "\nAdding Library 1 of 1.\n" + root.getFileName());
        job.setFolder (root);
        job.keepModalAfterRun();   // as the launcher does: its report follows in the overlay
        job.runThread();
        return job.getResult();
    }

    std::vector<std::string> rows (const std::string& sql) { return queryRows (databaseFile, sql); }
    std::string text (const std::string& sql) { return queryText (databaseFile, sql); }
    // std::stoi throws if the text does not start with a number, for example when it is empty.
    int number (const std::string& sql) { return std::stoi (text (sql)); }

    TempFolder folder;
    juce::File databaseFile = folder / "vexa.db3";
    LocalDataService service;
    ScopedEmptyLibrary library;
    juce::SharedResourcePointer<TagsModel> tags;
    juce::SharedResourcePointer<MainLog> log;
    RecordingUsageEvents events;
    RecordingSync sync;
    juce::MemoryBlock templateWav;
    // Has to stay last: members are initialised in the order of declaration, and this one is built
    // from those above. For the same reason folder comes before databaseFile.
    LibraryJobServices services { service, *library, *tags, *log, &events, &sync };
};

} // namespace vexa::test
