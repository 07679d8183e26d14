#pragma once

#include "platform/MainLog.h"
#include "platform/ReportingFolderWatcher.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexa
{

// The folder watcher on Linux inotify. Each watched root has an inotify queue
// of its own, so an overflowing queue names the root whose events were lost;
// every folder below a root gets a watch, added as folders appear. The
// kernel's paired move events become one move (across roots too); a move whose
// other half never comes is a deletion or a creation. A folder that appears is
// reported with everything it already holds. A vanished root is
// watched for through its parent folder. Names that are not valid UTF-8 can't
// be represented by the framework's paths: they are logged and skipped.
// Public methods: message thread. The events are read on the thread
// "folder watcher".
class InotifyFolderWatcher : public ReportingFolderWatcher,
                             private juce::Thread
{
public:
    explicit InotifyFolderWatcher (MainLog& log);
    ~InotifyFolderWatcher() override;

    void addFolder (const juce::File& root) override;
    void removeFolder (const juce::File& root) override;
    std::vector<juce::File> getWatchedFolders() const override;

    // Kernel watches held, for every root together.
    int getWatchCount() const;

    // How long the first half of a move waits for its other half.
    static constexpr int moveWaitMs = 20;

private:
    struct Root
    {
        std::string path;
        juce::File file;
        int users = 1;
        int queue = -1;
        std::unordered_map<int, std::string> folders;
        int parentWatch = -1;
        bool limitLogged = false;
    };

    struct PendingMove
    {
        Root* root = nullptr;
        std::string path;
        bool isFolder = false;
        std::uint32_t cookie = 0;
        juce::uint32 since = 0;
    };

    void run() override;

    // Reader thread, with the lock held.
    void readQueue (Root& root);
    void handleEvent (Root& root, int watch, std::uint32_t mask, std::uint32_t cookie, const char* name);
    void completeMove (Root& root, const std::string& path, bool isFolder, const PendingMove& move);
    void flushPendingMoves (bool all);
    void retireRoots();

    // With the lock held.
    void watchTree (Root& root, const std::string& folder, bool reportEntries);
    void unwatchTree (Root& root, const std::string& folder);
    void rootVanished (Root& root);
    void watchForReturn (Root& root);
    void post (FolderChange::Kind kind, const std::string& path, const std::string& previousPath = {});
    void wake();

    static juce::File toFile (const std::string& path);

    MainLog& log;
    mutable std::mutex lock;
    std::vector<std::unique_ptr<Root>> roots;
    std::vector<std::unique_ptr<Root>> retired;
    std::vector<PendingMove> pendingMoves;
    int wakeEvent = -1;

    JUCE_DECLARE_NON_COPYABLE (InotifyFolderWatcher)
};

} // namespace vexa
