#pragma once

#include "controller/EditorServices.h"
#include "controller/FileRevealer.h"
#include "controller/FolderChooser.h"
#include "controller/LibraryActions.h"
#include "controller/LifecycleActions.h"
#include "controller/LocationFilterActions.h"
#include "controller/LongRunningAction.h"
#include "controller/OnlineUsageEvents.h"
#include "controller/SearchActions.h"
#include "controller/SharedServices.h"
#include "controller/TagActions.h"
#include "controller/TagMaintenanceActions.h"
#include "engine/FrameworkFileDrag.h"
#include "engine/ProcessorController.h"
#include "platform/MainLog.h"
#include "platform/Subject.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vexa
{

class AppActionsInstances;
class AudioLibraryItem;
class ItemMenu;
struct Question;
class QuestionBox;
class TagDialogs;
class ToastNotifications;
class DatabaseSelectionTable;
class DragActions;
class LibraryFolderJobs;
class MaintenanceActions;
class SelectionJobs;
class WindowCommands;
class FavouritesModel;
class SavedSearchModel;
class SearchMetrics;
class TagsModel;
struct SharedLifecycle;
class LibraryState;
class LocalDataService;
class LocalSearchService;
class MultipleSelectionModel;
class ItemSelectionActions;
class OnlineServices;
class SampleEditActions;
class SamplerActions;
class PluginStateStore;
class SampleListModel;
class SampleFile;
class SettingsState;
class TimeStretchSampler;
class TonalithPluginProcessor;
class VexaModel;

// The controller of one plug-in instance: owns its models and search
// connection, keeps background analysis going, follows the library's
// streams and runs the instance's modal jobs. Message thread, except where
// a member says otherwise.
//
// It is the composition root of the instance's member actions (search,
// sampler, selection, edits, tags, library, maintenance, drag, windows...):
// it builds them, hands them their services and gives them out. Views call
// those member actions directly, through the getters below; the controller
// adds no forwarders of its own for them.
//
// It reaches the open editor only through the EditorServices the editor lends
// it (attachEditor / detachEditor), never through the host's editor.
class AppActions : public juce::Timer,
                   public juce::AudioProcessorValueTreeState::Listener,
                   public ProcessorController,
                   public LongRunningAction::Controller,
                   public LibraryActions::Controller
{
public:
    // online may be null: the online services are then not reached.
    explicit AppActions (OnlineServices* online);
    ~AppActions() override;

    //==============================================================================
    // Binding
    VexaModel& getModel() override { return *model; }
    SampleListModel& getSampleList() noexcept { return *sampleList; }
    LocalSearchService& getSearchService() noexcept { return *searchService; }
    TonalithPluginProcessor* getProcessor() const noexcept { return processor; }
    void setProcessor (TonalithPluginProcessor* processorToUse) override;
    void setSampler (TimeStretchSampler* samplerToUse) override;
    TimeStretchSampler* getSampler() const noexcept { return sampler; }
    // Restarts the sounding preview at this fraction of the sample.
    void startFromPosition (double fraction);
    juce::ApplicationCommandManager* getCommandManager() const noexcept { return commandManager; }
    void setCommandManager (juce::ApplicationCommandManager* manager) noexcept { commandManager = manager; }
    juce::AudioProcessorValueTreeState* getParameterState() const;
    int getWrapperType() const;
    // The edits of a sample and the actions on the preview engine.
    SampleEditActions& getSampleEdits() noexcept { return *sampleEdits; }
    SamplerActions& getSamplerActions() noexcept { return *samplerActions; }

    // Member actions.
    DragActions& getDragActions() noexcept { return *dragActions; }
    SelectionJobs& getSelectionJobs() noexcept { return *selectionJobs; }
    WindowCommands& getWindowCommands() noexcept { return *windowCommands; }
    MaintenanceActions& getMaintenanceActions() noexcept { return *maintenanceActions; }

    //==============================================================================
    // Timer, analysis and parameters
    void timerCallback() override;
    // Any thread.
    void runAnalysisIfRequired() override;
    void stopAnalysis() override;
    // Any thread: only stores the value.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    float getFadeIn() const noexcept { return fadeIn.load(); }
    float getFadeOut() const noexcept { return fadeOut.load(); }

    //==============================================================================
    // Start-up
    void setStartingUp (bool starting) override;
    bool isStartingUp() const override { return startingUp.load(); }
    bool startup() override;
    void shutdown() override;
    juce::String getStatusText() const;
    // Any thread; the open editor's start-up screen hears of it.
    void setStatusText (const juce::String& text);
    // The alert of a failed start-up, empty after success; shown once, in the
    // first editor that opens.
    juce::String getStartupError() const;
    // Fills the models and shows what the instance was looking at; then keeps
    // background analysis going.
    void loadData();
    LifecycleActions& getLifecycleActions() noexcept { return *lifecycle; }
    SearchActions& getSearchActions() noexcept { return *searchActions; }
    TagActions& getTagActions() noexcept { return *tagActions; }
    TagMaintenanceActions& getTagMaintenanceActions() noexcept { return *tagMaintenance; }
    LocationFilterActions& getLocationFilterActions() noexcept { return *locationFilters; }
    bool shouldAutoPlay();
    bool takeFirstLoad() override { return firstLoad.exchange (false); }
    bool isAutoPlayOn() const override;
    bool isKeepPreviewing() const noexcept { return keepPreviewing; }

    //==============================================================================
    // Plug-in state
    void saveState (juce::MemoryBlock& destination, const juce::ValueTree& parameters) override;
    juce::ValueTree loadState (const void* data, int sizeInBytes) override;
    const SampleFile& getCurrentSampleRecord() override;
    PluginStateStore& getStateStore() noexcept { return *stateStore; }
    // Message thread, after the model took a restored state (at once, or
    // posted when the host restored on another thread).
    std::function<void()> onStateRestored;

    //==============================================================================
    // Editor hand-over. The editor, once built, lends its services; it takes
    // them back (detachEditor) before they go. Running jobs then carry on
    // without their overlay. Every accessor below is null while no editor is
    // attached.
    void attachEditor (EditorServices& services);
    void detachEditor (EditorServices& services);
    EditorServices* getEditor() const noexcept { return editor.get(); }
    // Whether an editor is open now (cleared when it closes).
    bool isEditorOpen() const noexcept { return editor != nullptr; }
    ThreadWithModal::Overlay* getModals() override;
    ToastNotifications* getNotifications();
    MiniConfirmation* getMiniConfirmation();
    FloatingWindowOverlay* getFloatingWindowOverlay();
    QuestionBox* getQuestionBox();
    TagDialogs* getTagDialogs();
    ItemMenu* getItemMenu();
    bool isMenuBarEnabled() const;

    //==============================================================================
    // Library commands; the rest of the library work is in its actions.
    LibraryActions& getLibraryActions() noexcept { return *libraryActions; }
    void addLibrary() { libraryActions->addLibrary(); }
    void addMultipleLibraries() { libraryActions->addMultipleLibraries(); }
    void addDroppedFolders (const juce::StringArray& paths) { libraryActions->addDroppedFolders (paths); }
    bool refreshLibraries() { return libraryActions->refreshLibraries(); }
    void askRemoveLibrary (int sourceId) { libraryActions->askRemoveLibrary (sourceId); }
    void renameSource (int sourceId, const juce::String& name) { libraryActions->renameSource (sourceId, name); }
    void locateLibrary (FileSource& source) { libraryActions->locateLibraryAndSearch (source); }

    // What the library actions ask of the controller.
    LibraryDialogs* getLibraryDialogs() override;
    bool runLibraryJob (ThreadWithModal& job) override { return runJob (job) != JobEnd::controllerGone; }
    void clearSearch() override;
    void sortByName() override;
    void reloadSelectedSample() override;
    void updateAnalysisStatus() override {}

    //==============================================================================
    // Library-source events
    void askRefreshLibraries();
    juce::var getSearchMetrics() override;
    void logUsageEvent (int eventType, const juce::var& data) override;

    //==============================================================================
    // Selection
    void selectRandomSample() override;
    void selectPreviousRandomSample() override;
    void selectRow (int row);
    void selectItemAtRow (int row);
    void selectPreviousSample();
    void selectNextSample();
    // Selects the item; a failure becomes a question to the user, never an exception.
    void selectItem (const std::shared_ptr<AudioLibraryItem>& item, bool byUser);
    void askToDownloadAgain (const std::shared_ptr<AudioLibraryItem>& item);
    void askToRemoveFromDatabase (const juce::String& message, int fileId, int sourceId);
    // Runs the open search again, from the top or keeping the current row.
    void rerunSearch (bool fromTop) override;
    ItemSelectionActions& getItemSelection() noexcept { return *itemSelection; }
    // The store's download of a sample again; null until the online services exist.
    std::function<void (const std::shared_ptr<AudioLibraryItem>&)> onDownloadAgain;

    //==============================================================================
    // Modal jobs. The controller waits for its running jobs before it goes:
    // closing the editor takes their overlay away and lets them finish;
    // destroying the controller cancels them and joins their threads.
    // A job, like a menu or a folder chooser, waits while the message loop
    // runs: the handler that started it touches itself afterwards only once a
    // weak reference (or the job's end) says it still stands.
    enum class JobEnd { finished, cancelled, controllerGone };

    // Runs the job to its end while the message loop keeps going. After
    // controllerGone the caller must not touch the controller any more.
    JobEnd runJob (ThreadWithModal& job);
    JobEnd runLongRunningAction (const juce::String& title, bool progressBar, bool withCancel,
                                 LongRunningAction::Job job);
    int getNumRunningJobs() const noexcept { return runningJobs.size(); }

    static constexpr int analysisTimerMs = 2500;
    static constexpr int sortByNameColumn = 8;
    static constexpr int noKeyToastId = 1;
    static constexpr const char* keepPreviewingMarker = "config/keepPreviewing";
    static constexpr const char* startingStatus = "Starting";
    static constexpr const char* refreshQuestion =
        "The contents of one or more libraries has changed, would you like to refresh?";

private:
    template <typename Service>
    Service* lent (Service* EditorServices::*member) const
    {
        auto* services = editor.get();
        return services != nullptr ? services->*member : nullptr;
    }

    void onAnalysedSource (int sourceId);
    void onSourceAction();
    void onRefresh (bool refreshing);
    void restoredStateApplied (const juce::ValueTree& tree);
    // True when the restored selected sample is a file of the library.
    bool resolveRestoredSample();
    void askQuestion (Question question);
    void removeSampleFromDatabase (int fileId, int sourceId);
    void endRunningJobs();
    void startBackgroundAnalysis();
    void stopBackgroundAnalysis();
    void failStartup (const juce::String& reason);
    bool retagAllLibraries();
    void showPendingStartupAlert();

    juce::WeakReference<EditorServices> editor;
    std::unique_ptr<AudioLibraryItem> restoredItemScratch;
    bool restoredSampleAwaitsLibrary = false;   // message thread
    std::atomic<bool> startingUp { true };
    std::atomic<bool> firstLoad { true };
    Subscription analysedSourceSubscription, sourceActionSubscription, refreshSubscription;
    juce::CriticalSection statusLock;
    juce::String statusText;
    juce::String startupError;
    bool startupAlertPending = false;
    std::atomic<float> fadeIn { 0.0f }, fadeOut { 0.0f };
    bool keepPreviewing = false;
    TonalithPluginProcessor* processor = nullptr;
    TimeStretchSampler* sampler = nullptr;
    juce::ApplicationCommandManager* commandManager = nullptr;
    OnlineServices* const online;

    juce::SharedResourcePointer<SharedServices> services;
    juce::SharedResourcePointer<AppActionsInstances> instances;
    MainLog* const log = &services->log.get();
    SettingsState* const settings = &services->settings.get();
    LibraryState* const libraryState = &services->library.get();
    LocalDataService* const dataService = &services->dataService.get();
    TagsModel* const tagsModel = &services->tags.get();
    FavouritesModel* const favourites = &services->favourites.get();
    std::unique_ptr<DatabaseSelectionTable> selectionTable;
    std::unique_ptr<SampleListModel> sampleList;
    std::unique_ptr<MultipleSelectionModel> multiSelection;
    std::unique_ptr<VexaModel> model;
    std::unique_ptr<LocalSearchService> searchService;
    std::unique_ptr<AudioLibraryItem> currentSample;
    std::unique_ptr<ItemSelectionActions> itemSelection;
    std::unique_ptr<PluginStateStore> stateStore;
    juce::SharedResourcePointer<SharedLifecycle> lifecycleServices;
    SavedSearchModel* const savedSearches = &services->savedSearches.get();
    std::unique_ptr<SearchActions> searchActions;
    std::unique_ptr<LifecycleActions> lifecycle;
    std::unique_ptr<SampleEditActions> sampleEdits;
    std::unique_ptr<SamplerActions> samplerActions;

    FrameworkFileDrag fileDrag;
    FrameworkFolderChooser folderChooser;
    std::unique_ptr<DragActions> dragActions;
    std::unique_ptr<SelectionJobs> selectionJobs;
    FrameworkFileRevealer fileRevealer;
    std::unique_ptr<WindowCommands> windowCommands;
    std::unique_ptr<MaintenanceActions> maintenanceActions;
    std::unique_ptr<TagActions> tagActions;
    std::unique_ptr<TagMaintenanceActions> tagMaintenance;
    std::unique_ptr<LocationFilterActions> locationFilters;
    std::unique_ptr<SearchMetrics> searchMetrics;

    juce::Array<ThreadWithModal*> runningJobs;

    OnlineUsageEvents usageEvents { online };
    LibraryJobServices libraryServices { *dataService, *libraryState, *tagsModel, *log, &usageEvents, &services->syncContents };
    std::unique_ptr<LibraryActions> libraryActions;
    std::unique_ptr<LibraryFolderJobs> libraryFolders;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AppActions)
    JUCE_DECLARE_NON_COPYABLE (AppActions)
};

} // namespace vexa
