#pragma once

#include "database/IndexRefreshReads.h"
#include "database/SearchIndexData.h"
#include "database/WriteJournal.h"
#include "platform/LaterLoopTurn.h"

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vexa
{

class MainLog;
class WriterConnection;

// The process-wide in-memory index the searches of every plug-in instance
// share. Loaded on a thread of its own from a read-only connection after the
// writer has opened the database; kept in step with the writer's own changes
// through its journal, file by file, as each search starts; loaded again when
// another connection (another process) has written. Until it is ready, and
// whenever it can't vouch for being current, searches are answered by SQL.
// The analysis values a load reads behind its first stage are taken in a part
// at a time, each in a turn of the message loop of its own.
// start and stop: any thread; catchUp and what it returns: message thread.
class SearchIndex
{
public:
    SearchIndex (WriterConnection& writer, MainLog& mainLog);
    ~SearchIndex();

    WriteJournal& getJournal() noexcept { return journal; }

    // Before the writer opens the database: how the file is then, to tell
    // whether the index kept beside it still holds it.
    void noteOpening (const juce::File& databaseFile);

    // Loads (again) from the database file in the background: from the index
    // kept beside it when that holds the file as it was opened, else from SQL.
    void start (const juce::File& databaseFile);

    // Before the writer closes (message thread): the index brought up to date;
    // true when it then holds the whole database as it is. An index the kept
    // image no longer holds starts being written meanwhile.
    bool settleBeforeClosing (const juce::File& databaseFile);
    // After the writer closed the file it settled for, alone and cleanly: the
    // index kept beside it for the next start-up.
    void keepAfterClosing (const juce::File& databaseFile);
    // Stops loading and forgets the index (the writer is closing).
    void stop();

    // Called by a search inside its read transaction, before it reads
    // anything: brings the index up to date with the changes committed so far,
    // reading the changed files on the search's connection. Nothing when the
    // index can't answer now (not loaded yet, being loaded again, or the
    // library holds what it can't compare as SQL does). With analysisNow, the
    // analysis values a load has read are taken in now, else (a search that
    // doesn't need them) left to the turns taking them in.
    SearchIndexData* catchUp (IndexRefreshReads& searchReads, bool analysisNow = true);
    // The same, with reads prepared for this call only.
    SearchIndexData* catchUp (SQLite::Database& searchConnection, bool analysisNow = true);

    // What catchUp last gave, as it is now, without catching up (null when
    // gone); only the message thread may read it.
    const SearchIndexData* held() const noexcept { return current.get(); }

    // Changes each time catchUp changes what the index holds.
    uint64_t getVersion() const noexcept { return version; }
    // The files read again since the index was at that version, when only
    // files read again changed it (message thread): a result kept from then
    // is current again once these are looked at once more. Each file once,
    // in id order, however many catch-ups read it.
    std::optional<std::vector<int>> filesChangedSince (uint64_t fromVersion) const;
    bool knowsFilesChangedSince (uint64_t fromVersion) const noexcept { return fromVersion >= historyFrom && fromVersion <= version; }

    // True once a loaded index waits to be taken or has been taken, its
    // first stage at least.
    bool isReady() const;
    // True once an index holding everything, analysis values too, waits to
    // be taken or has been taken.
    bool isComplete() const;
    // True once the index taken holds everything and nothing is left to take
    // in (message thread).
    bool isTakenIn() const;

    // Until a load under way has handed over its first stage, or ended, or
    // maxMs have passed (any thread but the message thread): start-up's own
    // reads of the whole library wait for it rather than share its cores.
    // False when the time ran out first.
    bool waitForFirstStage (int maxMs) const;
    // The same for a background read of the whole library, up to a bound,
    // in short steps that end it as soon as giveUp says so.
    bool waitForFirstStageUnless (const std::function<bool()>& giveUp) const;
    static constexpr int backgroundReadWaitMs = 2500;

    // Bytes the current index holds (0 before it is taken).
    size_t memoryBytes() const;

    // How many different sample settings the next load keeps; rows with
    // others read them from the database.
    void setSettingsTableLimit (size_t limit) noexcept { settingsLimit = limit; }

    // Called on the loader's thread between the two stages of a load from
    // the database (a test holds the first stage with it).
    void setBetweenStages (std::function<void()> call)
    {
        const std::lock_guard<std::mutex> guard (handOverLock);
        betweenStages = std::move (call);
    }

    // How many slots each part of a take-in covers (message thread).
    void setTakeInPartSlots (size_t slots) noexcept { takeInPartSlots = std::max<size_t> (1, slots); }

    // How many names each part of a scan of every name covers (message thread).
    void setNamesPerScanPart (size_t names)
    {
        namesPerScanPart = std::max<size_t> (1, names);
        if (current != nullptr)
            current->setNamesPerScanPart (namesPerScanPart);
    }

    // How many rows each of the next loads' reading threads takes at a time.
    void setLoadRunRows (int64_t rows) noexcept { loadRunRows = rows; }

private:
    bool isStillTheImage (const juce::File& databaseFile) const;
    void startImageWrite (const juce::File& databaseFile);
    void stampImageWrite (const juce::String& fingerprint);
    void finishImageWrite();
    // With the writer's data version when the starting thread could read it.
    void load (juce::File databaseFile, uint64_t generation, std::optional<juce::int64> dataVersion);
    void startLoading (const juce::File& databaseFile);
    void stopLoading();
    void log (const juce::String& text) const;
    void takeOver (bool& isLoading, uint64_t& loadStart, juce::File& databaseFile);
    void askForTakeIn();
    void takeInByTurns();
    void takeInAPart();
    void tookIn();
    // A new version: of the files read again, or else of an index that
    // changed as a whole.
    void versionChanged (const std::vector<int>* filesReadAgain = nullptr);

    WriterConnection& writer;
    MainLog& mainLog;
    WriteJournal journal;

    // Message thread.
    std::unique_ptr<SearchIndexData> current;
    // The kept image's own fingerprint while `current` is exactly what it
    // holds (read from it, nothing changed since); empty otherwise.
    juce::String currentImage;
    uint64_t appliedBatch = 0;
    juce::int64 writerDataVersion = -1;
    uint64_t currentGeneration = 0;
    uint64_t version = 0;
    // The files each version since historyFrom read again, a bounded few.
    std::deque<std::pair<uint64_t, std::vector<int>>> changeHistory;
    uint64_t historyFrom = 0;
    size_t historyFiles = 0;
    static constexpr size_t historyFilesLimit = 1 << 14;
    std::atomic<bool> complete { false };
    // The rest of a staged load being taken in, the index it is for and the
    // change its load began after; the turn that takes the next part.
    std::unique_ptr<SearchIndexData> takingIn;
    const SearchIndexData* takingInFor = nullptr;
    uint64_t takingInFromBatch = 0;
    std::unique_ptr<LaterLoopTurn> takeInTurn;
    // About a millisecond's work a part at a million files, so a key waits
    // little behind one.
    size_t takeInPartSlots = 1 << 17;
    size_t namesPerScanPart = SearchIndexData::defaultNamesPerScanPart;
    // The loader's word that a rest waits reaches the message thread only
    // while this lives.
    std::shared_ptr<char> alive = std::make_shared<char>();

    // Shared with the loader, under handOverLock.
    mutable std::mutex handOverLock;
    std::unique_ptr<SearchIndexData> loaded;
    // What the first stage handed over still lacks, and the index it is for.
    std::unique_ptr<SearchIndexData> loadedRest;
    const SearchIndexData* loadedRestFor = nullptr;
    uint64_t loadedRestGeneration = 0;
    std::function<void()> betweenStages;
    uint64_t loadedBatch = 0;
    juce::int64 loadedDataVersion = -1;
    juce::String loadedImage;
    uint64_t loadedGeneration = 0;
    uint64_t generation = 0;   // counts starts and stops; a stale load is dropped
    uint64_t loadingFromBatch = 0;
    bool loading = false;
    uint64_t handedOverGeneration = 0;
    mutable std::condition_variable handedOverOrEnded;
    juce::File file;

    std::mutex loaderLock;
    std::thread loader;
    std::atomic<bool> cancelLoad { false };
    std::atomic<size_t> settingsLimit { SearchIndexData::defaultSettingsLimit };
    std::atomic<int64_t> loadRunRows { SearchIndexData::LoadOptions().rowsPerRun };

    // The file as the writer found it (under handOverLock), and the last of
    // the writer's changes before it.
    juce::File openingFile;
    juce::String openingFingerprint;
    uint64_t openingBatch = 0;

    // Message thread: the change the settled index holds up to.
    uint64_t settledBatch = 0;
    bool settled = false;

    // The image written from `current` while the writer closes (started and
    // joined on the message thread, which leaves `current` alone meanwhile;
    // joined before the close returns), and the stamp it waits for: empty
    // when nothing is to be kept.
    std::thread imageWriter;
    std::mutex imageStampLock;
    std::condition_variable imageStampDecided;
    std::optional<juce::String> imageStamp;
    std::atomic<double> imageWriteMs { -1.0 };

    JUCE_DECLARE_NON_COPYABLE (SearchIndex)
};

} // namespace vexa
