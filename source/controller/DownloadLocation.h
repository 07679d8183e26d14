#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace vexa
{

class AppMetaStore;
class DownloadFolderDialogs;
class FileSource;
class LibraryDialogs;
class LibraryState;
class LocalDataService;
class MainLog;
class SettingsState;

// The user's store download folder: the guard every download passes
// (first-time question, missing folder), the refusal of a folder inside a
// library, the re-pointing of store packs after the folder moved, and the
// move of downloaded packs to a newly chosen folder. Local libraries that lie
// in the download folder are never re-pointed or moved by these. Message
// thread.
class DownloadLocation
{
public:
    using Action = std::function<void()>;
    using SourcePtr = std::shared_ptr<FileSource>;
    // Moves a source under the target folder, with a verified copy; false
    // when nothing changed (the library actions' move).
    using MoveSource = std::function<bool (FileSource& source, juce::File& target)>;
    // Runs the packs' move under a modal job; the body gets its progress.
    using RunMoveJob = std::function<void (std::function<void (std::function<bool (double)> progress)> body)>;

    struct Services
    {
        SettingsState& settings;
        LocalDataService& data;
        LibraryState& library;
        MainLog& log;
        std::function<DownloadFolderDialogs*()> folderDialogs;
        std::function<LibraryDialogs*()> libraryDialogs;
        MoveSource moveSource;
        RunMoveJob runMoveJob;
        Action refreshAllInstances;
    };

    explicit DownloadLocation (Services services);

    void ensureDownloadLocation (Action action);
    void askForDownloadLocation (Action action);
    bool isDownloadFolderMissing() const;
    void showMissingDownloadFolder (const juce::File& folder, Action action);
    bool checkDownloadFolder();
    // 0 cancelled, 1 relocated, 2 refused (inside a library).
    int relocateDownloadFolder();
    bool isInsideLibrary (const juce::File& folder) const;
    // True when the chosen folder was refused.
    bool chooseFolderForVEXAContent (bool showMessage);
    void moveDownloadedPacks (const std::vector<SourcePtr>& packs, const std::vector<SourcePtr>& others, bool move);

    // The root moved from the old folder to the new one, by whole leading
    // components; empty when the root is not inside the old folder.
    static juce::String rebasedRoot (const juce::File& root, const juce::File& oldFolder, const juce::File& newFolder);

    static constexpr const char* askKey = "ask_download_location";
    static constexpr const char* insideLibraryText = "The Download location can not be inside an existing library folder.";

private:
    juce::File getFolder() const;
    void setFolder (const juce::File& folder);
    juce::File chooseFolder();
    void log (const juce::String& text);

    Services services;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

} // namespace vexa
