#pragma once

#include "controller/LibraryDialogs.h"
#include "controller/LibraryTagCounts.h"
#include "controller/MultiAddReport.h"
#include "indexing/LibraryJobServices.h"
#include "indexing/TaggingResult.h"
#include "platform/ThreadWithModal.h"
#include "state/SharedUserAccountState.h"
#include "state/VexaModel.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vexa
{

// How a plug-in instance adds, replaces, removes, moves and refreshes library
// sources: folder choice, the library jobs behind the editor's overlay, the
// scan reports, the missing-library dialog, and the tag counts afterwards.
// Owned by the instance's controller. Message thread; the jobs run on their
// own threads while the message loop keeps going.
class LibraryActions
{
public:
    // What the actions need of their instance's controller.
    class Controller
    {
    public:
        virtual ~Controller() = default;
        virtual ThreadWithModal::Overlay* getModals() = 0;       // null while no editor is open
        virtual LibraryDialogs* getLibraryDialogs() = 0;         // null while no editor is open
        virtual void stopAnalysis() = 0;
        virtual void runAnalysisIfRequired() = 0;
        // Runs a job to its end; false when the controller went meanwhile.
        virtual bool runLibraryJob (ThreadWithModal& job) = 0;
        virtual void rerunSearch (bool fromTop) = 0;
        virtual void clearSearch() = 0;
        virtual void sortByName() = 0;
        virtual void reloadSelectedSample() = 0;   // the list's cache and the selected sample read again
        virtual void updateAnalysisStatus() = 0;
    };

    LibraryActions (Controller& controller, VexaModel& model, LibraryJobServices& services, SharedUserAccountState& account);
    ~LibraryActions();

    // Commands
    void addLibrary();
    void addMultipleLibraries();
    void addDroppedFolders (const juce::StringArray& paths);
    bool refreshLibraries();
    void askRemoveLibrary (int sourceId);
    // Stores the name without blanks around it, at most maxSourceNameLength
    // characters; an empty name is refused.
    void renameSource (int sourceId, const juce::String& name);
    static constexpr int maxSourceNameLength = 200;
    void locateLibraryAndSearch (FileSource& source);

    // Operations
    bool chooseAndAddSources();
    bool addSubfolderSources();
    bool addSources (const juce::Array<juce::File>& folders);
    bool addSource (const juce::File& folder, const juce::String& bodyText);
    void scanAndAddSource (const juce::File& folder, const juce::String& bodyText);
    void replaceLibraries (const juce::File& folder);
    void releaseKeptBoxWithoutDialogs();
    void showScanReport (const TaggingResult& result);
    void showMultipleScanReport();
    // False when the controller went while its job ran: the caller must then touch nothing.
    bool removeSource (int sourceId);
    // The target becomes the new root. False, with nothing changed, when the
    // target is refused or the copy could not be completed.
    bool moveSource (FileSource& source, juce::File& target);
    bool refreshSources();
    // False when the controller went meanwhile (and these actions with it).
    bool runRefreshJob();
    void startAutoSync();
    void refreshTagCounts();
    // The same count read off the message thread and applied on it, unless a
    // later count came first. For the data load, where it takes long over a
    // big library.
    void refreshTagCountsInBackground();
    bool isCountingTags() const noexcept { return tagCounts.isCounting(); }

    // Missing libraries
    bool checkMissingLibraries (bool skipIfBusy);
    void askToLocateMissingLibrary (std::vector<LibraryState::SourcePtr> sources);
    // The chooser waits for the user: false when the controller went meanwhile.
    bool locateLibrary (FileSource& source);

    bool isAddingLibraries() const noexcept { return addingLibraries.load(); }
    const MultiAddReport* getMultiAddReport() const noexcept { return report.get(); }

    static constexpr const char* chooserTitle = "Choose a directory";
    static constexpr const char* sourceExistsTitle = "Source Exists";
    static constexpr const char* sourceExistsBody = "This folder is already part of your library.";
    static constexpr const char* containsTitle = "Contains Existing Folder";
    static constexpr const char* containsBody =
        "This folder contains a folder which is already part of your library.\nThe following libraries will be replaced:\n\n";
    static constexpr const char* nothingAddedTitle = "Nothing added";
    static constexpr const char* nothingAddedBody = "You did not choose a directory to add.  Please try again.";
    static constexpr const char* removeTitle = "Removing Library Source.";
    static constexpr const char* removeBody =
        "Nothing will be removed from your hard disk, but you will lose any tags previously associated.\n\n"
        "Are you sure you want to remove this library source?";
    static constexpr const char* missingTitle = "Missing Library";
    static constexpr const char* missingBefore = "A library source is missing. Its files will not be available :\n\n";
    static constexpr const char* missingAfter =
        "\n\nRemove from the database if it's no longer required,\nIgnore if it's in a location that will be available later, or\n"
        "Locate this source if it has moved.";
    static constexpr const char* missingSeveralTitle = "Missing Libraries";
    static constexpr const char* missingSeveralBefore = "Multiple library sources are missing, their files will not be available :\n\n";
    static constexpr const char* missingSeveralAfter =
        "\n\nRemove them from database if they're no longer required,\nIgnore if they're on a disk that will be available later, or\n"
        "Locate these sources if they have moved.";
    static constexpr const char* locateTitle = "Locate Library";
    static constexpr const char* locateBody = "Locate the following missing library :\n\n";

private:
    void show (const juce::String& title, const juce::String& body, int flags, const juce::String& okText = {},
               std::function<void (bool)> onClose = {});
    juce::File chooserStart (bool parentOfLast) const;
    void markKeepMissing (FileSource& source);
    void keepOrRemove (const std::vector<LibraryState::SourcePtr>& sources, bool keep);
    void locateAndRefresh (const std::vector<LibraryState::SourcePtr>& sources);

    Controller& controller;
    VexaModel& model;
    LibraryJobServices& services;
    SharedUserAccountState& account;
    bool refreshSkipIfBusy = false;
    std::atomic<bool> addingLibraries { false };
    std::unique_ptr<MultiAddReport> report;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    // Last, so its count's job ends before anything it reads goes.
    LibraryTagCounts tagCounts;

    JUCE_DECLARE_NON_COPYABLE (LibraryActions)
};

} // namespace vexa
