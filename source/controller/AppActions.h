#pragma once

#include "controller/EditorServices.h"
#include "controller/FileRevealer.h"
#include "controller/FolderChooser.h"
#include "controller/LibraryActions.h"
#include "controller/LifecycleActions.h"
#include "controller/LocationFilterActions.h"
#include "controller/LongRunningAction.h"
#include "controller/OnlineUsageEvents.h"
#include "controller/ProductActions.h"
#include "controller/SearchActions.h"
#include "controller/SharedServices.h"
#include "controller/TagActions.h"
#include "controller/TagMaintenanceActions.h"
#include "engine/FrameworkFileDrag.h"
#include "engine/ProcessorController.h"
#include "platform/LatestAnswerThread.h"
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
class QuestionBox;
class TagDialogs;
class ToastNotifications;
class DatabaseSelectionTable;
class DownloadLocation;
class DragActions;
class LayoutState;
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
class SampleSelectionActions;
class StartupReport;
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
                   public LibraryActions::Controller,
                   private ProductActions::Controller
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
    // The start-up's status and the alert of a failed start-up.
    StartupReport& getStartupReport() noexcept { return *startupReport; }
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
    bool isRestoredSampleAwaited() const override { return restoredSampleAwaitsLibrary; }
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
    // The library's commands (add, refresh, remove, rename, locate...).
    LibraryActions& getLibraryActions() noexcept { return *libraryActions; }

    // What the library actions ask of the controller.
    LibraryDialogs* getLibraryDialogs() override;
    bool runLibraryJob (ThreadWithModal& job) override { return runJob (job) != JobEnd::controllerGone; }
    void clearSearch() override;
    void sortByName() override;
    void reloadSelectedSample() override;
    void updateAnalysisStatus() override {}

    //==============================================================================
    // Store packs: the instance's product actions and download folder, and
    // the controller's copies of their operations (the same effect; views
    // call either). Without the process's store services the downloads and
    // the pack-data fetch do nothing.
    ProductActions& getProductActions() noexcept { return *productActions; }
    DownloadLocation& getDownloadLocation() noexcept { return *downloadLocation; }
    void downloadSamplePackZip (juce::int64 productId);
    void downloadAllSamples (juce::int64 productId);
    void downloadPackItem (const std::shared_ptr<AudioLibraryItem>& item);
    void showProductInfo (juce::int64 productId);
    void hideProductInfo();
    void filterByPack (int sourceId);
    // flip: the layout's flag turns over first; the downloads window follows it.
    void toggleCurrentDownloadsWindow (bool flip = true);
    // True when the chosen folder was refused (inside a library).
    bool chooseFolderForVEXAContent (bool showMessage);
    // The pack contents of every purchase without them, as a modal job; then
    // the analysed counts per source.
    void fetchMissingProductData();
    // The remembered login and the product sets; start-up calls it.
    void restoreSession();
    // Every instance empties its item cache and searches again.
    void refreshAllInstances() override;

    //==============================================================================
    // Library-source events
    void askRefreshLibraries();
    juce::var getSearchMetrics() override;
    void logUsageEvent (int eventType, const juce::var& data) override;

    //==============================================================================
    // Selection: the host's two buttons; the rest is in the selection's actions.
    void selectRandomSample() override;
    void selectPreviousRandomSample() override;
    SampleSelectionActions& getSampleSelection() noexcept { return *sampleSelection; }
    // Runs the open search again, from the top or keeping the current row.
    void rerunSearch (bool fromTop) override;
    ItemSelectionActions& getItemSelection() noexcept { return *itemSelection; }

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
    void endRunningJobs();
    void startBackgroundAnalysis();
    void stopBackgroundAnalysis();
    bool retagAllLibraries();
    void buildStoreActions();
    // After the editor opened: the missing download folder, the downloads
    // window. True when a dialog shows.
    bool afterEditorOpened();

    // What the product actions ask of the controller.
    void rerunProductSearch (bool fromTop) override { rerunSearch (fromTop); }
    ProductActions::ItemPtr selectCachedItem (int fileId) override;
    bool runProductJob (const juce::String& title, std::function<void (ThreadWithModal&)> body) override;
    void productDataArrived() override;
    void showDownloadsWindow() override;
    void feedDownloadAllQueue() override;
    LayoutState* getLayoutState() override;
    EditorServices* getEditorServices() override { return getEditor(); }

    juce::WeakReference<EditorServices> editor;
    bool restoredSampleAwaitsLibrary = false;   // message thread
    std::atomic<bool> startingUp { true };
    std::atomic<bool> firstLoad { true };
    Subscription analysedSourceSubscription, sourceActionSubscription, refreshSubscription;
    std::unique_ptr<StartupReport> startupReport;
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
    std::unique_ptr<AudioLibraryItem> restoredItemScratch;
    std::unique_ptr<DatabaseSelectionTable> selectionTable;
    std::unique_ptr<SampleListModel> sampleList;
    std::unique_ptr<MultipleSelectionModel> multiSelection;
    std::unique_ptr<VexaModel> model;
    std::unique_ptr<LocalSearchService> searchService;
    std::unique_ptr<AudioLibraryItem> currentSample;
    std::unique_ptr<ItemSelectionActions> itemSelection;
    std::unique_ptr<SampleSelectionActions> sampleSelection;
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
    OnlineServices::StorePacks storePacks;
    std::unique_ptr<DownloadLocation> downloadLocation;
    std::unique_ptr<ProductActions> productActions;
    bool downloadFolderChecked = false;
    // The library's size after a source action, counted off the message
    // thread, below the ordinary priority: it may wait while the user types.
    LatestAnswerThread libraryCount { SingleJobThread::Priority::lowered };

    JUCE_DECLARE_WEAK_REFERENCEABLE (AppActions)
    JUCE_DECLARE_NON_COPYABLE (AppActions)
};

} // namespace vexa
