// The controller's root, kept whole on purpose: its constructor wires every
// action object of an instance, and its members are the lifecycle the
// processor and the editor call (start-up, state, the editor's services,
// jobs) and one-line forwards; the work itself lives in the action classes
// it owns. Split, the one place that shows an instance's wiring would be lost.
#include "controller/AppActions.h"

#include "controller/AppActionsInstances.h"
#include "controller/DownloadFolderDialogs.h"
#include "controller/DownloadLocation.h"
#include "controller/DragActions.h"
#include "controller/EditorWindows.h"
#include "controller/LibraryFolderJobs.h"
#include "controller/MaintenanceActions.h"
#include "controller/SelectionJobs.h"
#include "controller/WindowCommands.h"
#include "controller/OnlineServices.h"
#include "controller/SampleEditActions.h"
#include "controller/SamplerActions.h"
#include "controller/SampleSelectionActions.h"
#include "controller/ItemSelectionActions.h"
#include "controller/LibraryDialogs.h"
#include "state/FileSource.h"
#include "controller/PluginStateStore.h"
#include "controller/SharedLifecycle.h"
#include "controller/StartupException.h"
#include "controller/StartupReport.h"
#include "controller/StartupScreen.h"
#include "controller/ToastNotifications.h"
#include "controller/UsageFigures.h"
#include "online/ProductDownloadService.h"
#include "online/SearchMetrics.h"
#include "database/DatabaseSelectionTable.h"
#include "database/SavedSearchModel.h"
#include "database/LocalDataService.h"
#include "state/TagsModel.h"
#include "state/FavouritesModel.h"
#include "database/LocalSearchService.h"
#include "engine/HostParameters.h"
#include "engine/TimeStretchSampler.h"
#include "engine/TonalithPluginProcessor.h"
#include "indexing/RetagAllJob.h"
#include "state/AudioLibraryItem.h"
#include "state/DataFolder.h"
#include "state/LayoutState.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"

namespace vexa
{

namespace
{
    // These name a node and a property inside saved states. Renaming either would make
    // restoredStateApplied miss the metering value in states that are already saved.
    const juce::Identifier samplerType { "SAMPLER" };
    const juce::Identifier useRmsMeteringId { "useRMSMetering" };
}

// Members are initialised in the order the header declares them, whatever the order of this list.
// Many take references to others, such as model, sampleList and searchService, so moving a
// declaration in the header can make a later member dereference a pointer that is not set yet.
AppActions::AppActions (OnlineServices* onlineToUse)
    : online (onlineToUse),
      restoredItemScratch (std::make_unique<AudioLibraryItem> (*favourites, -1, juce::String())),
      selectionTable (std::make_unique<DatabaseSelectionTable> (*dataService)),
      sampleList (std::make_unique<SampleListModel> (*log, *libraryState, *favourites)),
      multiSelection (std::make_unique<MultipleSelectionModel> (*tagsModel, *selectionTable)),
      model (std::make_unique<VexaModel> (services->getModelServices(), sampleList.get(), multiSelection.get())),
      searchService (std::make_unique<LocalSearchService> (*model, *sampleList, *tagsModel, *favourites,
                                                            *libraryState, *log)),
      currentSample (std::make_unique<AudioLibraryItem> (*favourites, -1, juce::String())),
      searchActions (std::make_unique<SearchActions> (*this, *model, *sampleList, *searchService, *dataService,
                                                      *favourites, *savedSearches, *log)),
      lifecycle (std::make_unique<LifecycleActions> (*this, *model, *sampleList, *searchService, *searchActions,
                                                     *lifecycleServices, *log, *dataService, *libraryState, *settings)),
      sampleEdits (std::make_unique<SampleEditActions> (SampleEditActions::Services { *model, *sampleList, *searchService, *dataService,
                                                                                      *favourites, *settings, *log })),
      samplerActions (std::make_unique<SamplerActions> (*model, *settings, *log)),
      dragActions (std::make_unique<DragActions> (DragActions::Services {
          *model, *settings, *log, *dataService, *libraryState, fileDrag, folderChooser, nullptr,
          [this] { return getNotifications(); } })),
      selectionJobs (std::make_unique<SelectionJobs> (SelectionJobs::Services {
          *model, *multiSelection, *sampleList, *favourites, *libraryState, *dataService, *log,
          [this] (const juce::String& title, LongRunningAction::Job job) {
              // True for a finished and for a cancelled job alike. False says that the controller
              // was destroyed while the job ran, after which the caller must not touch anything
              // that belonged to it.
              return runLongRunningAction (title, false, false, std::move (job)) != JobEnd::controllerGone;
          },
          &lifecycleServices->analyser.getDataService(), &services->syncContents })),
      windowCommands (std::make_unique<WindowCommands> (WindowCommands::Services {
          *model, *settings, *libraryState, *log, fileRevealer, online,
          [this] { return getEditor(); },
          [this] { return getWrapperType(); }, [this] { return commandManager; } })),
      maintenanceActions (std::make_unique<MaintenanceActions> (*this, *services, *lifecycleServices, *instances)),
      tagActions (std::make_unique<TagActions> (*this, *model, *sampleList, *searchService, *dataService, *tagsModel,
                                                *libraryState, *settings, *log)),
      tagMaintenance (std::make_unique<TagMaintenanceActions> (*this, *model, *sampleList, *dataService,
                                                               *tagsModel, *libraryState, *log,
                                                               [this] { return retagAllLibraries(); })),
      locationFilters (std::make_unique<LocationFilterActions> (*model, *sampleList, *searchService, *dataService,
                                                                *libraryState, *log, [this] { return getItemMenu(); },
                                                                &LocationFilterActions::revealInFileBrowser))
{
    searchMetrics = std::make_unique<SearchMetrics> (*tagsModel);

    if (auto* search = model->getSearchFilterState(); search != nullptr && model->getLocationFilterState() != nullptr)
        searchMetrics->attachToModel (*search, *model->getLocationFilterState());

    // The screen is looked up through a function at each use instead of being stored, because
    // editors come and go during the controller's life.
    startupReport = std::make_unique<StartupReport> ([this] { return lent (&EditorServices::startupScreen); }, *log);
    itemSelection = std::make_unique<ItemSelectionActions> (*model, *dataService, *libraryState, *log);
    sampleSelection = std::make_unique<SampleSelectionActions> (*this, *model, *sampleList, *searchService, *dataService,
                                                                *libraryState, *log, *itemSelection);
    itemSelection->setAnalyser (&lifecycleServices->analyser);
    // With no notifications to show it on, the text is dropped and not kept for an editor opened
    // later.
    itemSelection->showNoKeyToast = [this] (const juce::String& text)
    {
        if (auto* notifications = getNotifications())
        {
            ToastMessage toast;
            toast.type = ToastMessage::information;
            toast.text = text;
            toast.id = juce::String (noKeyToastId);
            toast.flags = ToastMessage::firstButtonFlag | ToastMessage::secondButtonFlag;
            toast.firstButtonText = juce::translate ("Yes");
            toast.secondButtonText = juce::translate ("No");
            notifications->showToast (toast);
        }
    };

    stateStore = std::make_unique<PluginStateStore> (*model, *log, [this] (const juce::ValueTree& tree)
                                                     { restoredStateApplied (tree); });

    // Only the marker's existence counts, not its contents. An empty data folder gives false
    // without looking at the disk.
    const auto dataFolder = getDataFolder();
    keepPreviewing = dataFolder != juce::File() && dataFolder.getChildFile (keepPreviewingMarker).exists();

    // Every instance's search shares the process's in-memory index.
    searchService->useSearchIndex (dataService->getSearchIndex());
    // The destructor undoes this with a null pointer before anything else of the search is taken
    // down.
    searchService->holdWritesAfterAnswers (&lifecycleServices->analyser.getDataService());
    log->log ("AppActions:: keep previewing setting : " + juce::String (keepPreviewing ? "on" : "off"));

    // Streams are delivered on the message thread; the subscriptions end with the controller.
    analysedSourceSubscription = libraryState->getAnalysisSourceObservable().subscribe (
        [this] (const int& sourceId) { onAnalysedSource (sourceId); });
    sourceActionSubscription = libraryState->getSourceActionObservable().subscribe (
        [this] (const SourceActionDetails&) { onSourceAction(); });
    refreshSubscription = libraryState->getRefreshObservable().subscribe (
        [this] (const bool& refreshing) { onRefresh (refreshing); });

    // The order matters from here: libraryFolders takes a reference to libraryActions, dragActions
    // is handed libraryFolders, and the move function made in buildStoreActions calls
    // libraryActions.
    libraryActions = std::make_unique<LibraryActions> (*this, *model, libraryServices, services->account.get());
    libraryFolders = std::make_unique<LibraryFolderJobs> (*this, *libraryActions, libraryServices);
    dragActions->setLibraryFolderActions (libraryFolders.get());

    buildStoreActions();

    // A state saved before the editor ever opened must restore to itself.
    model->createFreshState();

    // Joined to the list this late because another instance may call into each member of it:
    // refreshAllInstances clears the sample list's cache and reruns the search, so both have to
    // exist by then.
    instances->add (this);
    startupReport->setStatus (startingStatus);
}

// Takes the controller down in stages: jobs, timer and subscriptions, which could still call in,
// go first; then the instance leaves the shared list; then the action objects go, and the
// processor is let go last.
AppActions::~AppActions()
{
    // Jobs first: their threads may use anything below.
    endRunningJobs();
    stopTimer();
    // The shared analysis may go before the search service does.
    searchService->holdWritesAfterAnswers (nullptr);

    // These callbacks capture this and use the library actions and the search, so they are cut off
    // before any action object is destroyed.
    sourceActionSubscription.unsubscribe();
    analysedSourceSubscription.unsubscribe();
    refreshSubscription.unsubscribe();

    // From here on callOnAll, run by another instance, no longer reaches this one.
    instances->remove (this);
    // Holds a reference to the download location given in buildStoreActions, so it has to go
    // before that object.
    productActions.reset();
    downloadLocation.reset();
    locationFilters.reset();
    tagMaintenance.reset();
    tagActions.reset();
    lifecycle.reset();
    commandManager = nullptr;
    // Still needs the sampler, drag and item selection actions, to which it passes the null
    // processor, and it removes the two parameter listeners. That is why those objects are not
    // among the ones reset above.
    setProcessor (nullptr);
}

//==============================================================================
void AppActions::setProcessor (TonalithPluginProcessor* processorToUse)
{
    // The same processor twice would register the listeners twice. It also makes the destructor's
    // call with null do nothing when no processor was ever set.
    if (processorToUse == processor)
        return;

    // The old processor's listeners come off while the pointer to it is still at hand; the
    // assignment below overwrites it.
    if (processor != nullptr)
    {
        processor->getParameterState().removeParameterListener (HostParameters::fadeIn, this);
        processor->getParameterState().removeParameterListener (HostParameters::fadeOut, this);
    }

    processor = processorToUse;
    samplerActions->setProcessor (processor);
    // getParameterState reads the processor member, so this has to follow the assignment. The
    // executor gets its parameters, or null, before attachToModel is called on it further down.
    dragActions->getExecutor().setParameters (getParameterState());

    if (itemSelection != nullptr)
        itemSelection->setProcessor (processor);

    if (processor != nullptr)
    {
        processor->getParameterState().addParameterListener (HostParameters::fadeIn, this);
        processor->getParameterState().addParameterListener (HostParameters::fadeOut, this);
        dragActions->getExecutor().attachToModel();
    }
}

void AppActions::setSampler (TimeStretchSampler* samplerToUse)
{
    // A null sampler is passed on as well, so that none of the three holders keeps a pointer to
    // the one being replaced.
    sampler = samplerToUse;
    sampleEdits->setSampler (sampler);
    samplerActions->setSampler (sampler);
    dragActions->getExecutor().setSampler (sampler);

    // A new sampler does not know the model's stretch setting, so it is given it here and does not
    // have to wait for the next change.
    if (sampler != nullptr)
        if (auto* stretch = model->getTimestretcherState())
            sampler->setStretchEnabled (stretch->stretchEnabled.get());
}

void AppActions::startFromPosition (double fraction)
{
    if (sampler != nullptr)
        sampler->startFromPosition (fraction);
}

const SampleFile& AppActions::getCurrentSampleRecord()
{
    return *currentSample;
}

juce::AudioProcessorValueTreeState* AppActions::getParameterState() const
{
    return processor != nullptr ? &processor->getParameterState() : nullptr;
}

// Turns the framework's wrapper type into a fixed number. The numbers are spelled out so that they
// stay the same whatever values the framework's enum has. No processor and a format not listed
// both give 0.
int AppActions::getWrapperType() const
{
    if (processor == nullptr)
        return 0;

    switch (processor->wrapperType)
    {
        case juce::AudioProcessor::wrapperType_VST:        return 1;
        case juce::AudioProcessor::wrapperType_VST3:       return 2;
        case juce::AudioProcessor::wrapperType_AudioUnit:  return 3;
        case juce::AudioProcessor::wrapperType_AAX:        return 6;
        case juce::AudioProcessor::wrapperType_Standalone: return 7;
        default:                                           return 0;
    }
}

//==============================================================================
void AppActions::timerCallback()
{
    // One shot: runAnalysisIfRequired arms it again only while a library job runs.
    stopTimer();
    runAnalysisIfRequired();
}

// Decides whether analysis may run now, later or not at all. The timer calls it, and so do the
// ends of long jobs, the arrival of product data and a No to the refresh question, so it has to
// cope with being called at any stage of the library's work.
void AppActions::runAnalysisIfRequired()
{
    // While a list of folders is added, analysis waits for the whole list.
    if (libraryActions != nullptr && libraryActions->isAddingLibraries())
        return;

    log->log ("AppActions::runAnalysisIfRequired");

    // This branch does not return. A refresh stops the analysis, and the test below then decides
    // between waiting and starting.
    if (libraryState->isRefreshInProgress())
    {
        stopTimer();
        stopBackgroundAnalysis();
    }

    // While the library is held the timer polls: a tick stops the timer, comes back here and arms
    // it again, until the hold has ended and the analysis starts.
    if (libraryState->isLibraryOperationHeld())
    {
        startTimer (analysisTimerMs);
        return;
    }

    startBackgroundAnalysis();
}

// Both have to stop, since a timer left armed would call runAnalysisIfRequired and start the
// analysis again.
void AppActions::stopAnalysis()
{
    stopTimer();
    stopBackgroundAnalysis();
}

// During start-up, or with the database closed, the request is dropped and not queued. loadData
// arms the timer that asks again.
void AppActions::startBackgroundAnalysis()
{
    if (! isStartingUp() && dataService->isOpen())
        lifecycleServices->analyser.startAnalysing();
}

void AppActions::stopBackgroundAnalysis()
{
    lifecycleServices->analyser.stopAnalysis();
}

// The framework may call this from any thread, so the value is only stored and nothing else is
// touched. setProcessor registers for two parameters, which is why the else branch can take the
// other one to be the fade-out; a third would need a branch of its own.
void AppActions::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == HostParameters::fadeIn)
        fadeIn.store (newValue);
    else
        fadeOut.store (newValue);
}

//==============================================================================
void AppActions::setStartingUp (bool starting)
{
    // Only this instance's flag follows the argument both ways. The shared analyser's flag is
    // raised here, but with false it is left alone, and startup clears it itself once it has
    // succeeded.
    startingUp.exchange (starting);

    if (starting)
        lifecycleServices->analyser.startingUp.exchange (true);
}

// Opens the library and restores the session, and can run on a thread of its own, so work on the
// model's listeners is posted to the message thread. False means it was stopped or failed. Both
// failure paths return before the starting flag is cleared, so if setStartingUp raised it,
// startBackgroundAnalysis goes on refusing.
bool AppActions::startup()
{
    if (juce::Thread::currentThreadShouldExit())
        return false;

    try
    {
        lifecycle->startup();
    }
    catch (const StartupException& e)
    {
        // A failure that comes while the thread is being stopped is not shown, as the stop itself
        // may have ended the start-up.
        if (! juce::Thread::currentThreadShouldExit())
            startupReport->fail (e.what());

        return false;
    }
    catch (const std::exception& e)
    {
        log->log ("AppActions:: start-up failed : " + juce::String (e.what()));
        startupReport->fail (e.what());
        return false;
    }

    // Once per start-up, after the database is ready.
    restoreSession();

    if (processor != nullptr)
    {
        processor->setUseRmsMetering (settings->useRMSMetering.get());

        // The preview's quantised start and playing state follow the host from
        // now on, whether or not the host restores a state later. The
        // synchroniser listens to the model's states and runs a timer: it is
        // attached on the message thread, never on the start-up's own.
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<AppActions> (this)]
        {
            // By the time the message runs the controller may be gone or its processor taken away,
            // so both are tested again.
            if (auto* self = weakThis.get(); self != nullptr && self->processor != nullptr)
                self->processor->getSynchronizer().attach (*self->model);
        });
    }

    setStartingUp (false);
    lifecycleServices->analyser.startingUp.exchange (false);

    // A state restored while the library was still closed names its sample now.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<AppActions> (this)]
    {
        // The flag is read when the message runs and not when it is posted, so a state restored in
        // between is picked up too. resolveRestoredSample clears the flag, and since the library
        // is open by now the sample is either found or given up.
        auto* self = weakThis.get();

        if (self == nullptr || ! self->restoredSampleAwaitsLibrary || self->processor == nullptr)
            return;

        // Not in the library: notes no longer wait for it.
        if (self->resolveRestoredSample())
            self->processor->applyRestoredState();
        else
            self->processor->getSampler().restoredSampleSettled();
    });

    return true;
}

void AppActions::loadData()
{
    log->log ("AppActions:: Load Data");
    lifecycle->loadData();
    // The analysis is not started directly: the first tick does it through runAnalysisIfRequired,
    // after the work below has had its turn.
    startTimer (analysisTimerMs);

    // Purchases known by now become libraries before the user looks. The
    // recount of analysed files after it reads the whole library: off the
    // message thread here, where the first paint waits.
    const juce::WeakReference<AppActions> alive (this);
    productActions->fetchMissingProductData();

    // The fetch can run the message loop, in which the controller may be destroyed. No member may
    // be touched below unless it is still alive.
    if (alive.get() == nullptr)
        return;

    if (dataService->isOpen())
        lifecycleServices->analyser.getDataService().updateAnalysisStatusInBackground();

    // With the library known, the usage events can describe it; then the
    // user's choice about sending them applies.
    if (online != nullptr)
    {
        const auto format = processor != nullptr ? UsageFigures::formatName (processor->wrapperType) : juce::String ("Unknown");
        const auto counts = UsageFigures::countSources (*libraryState, model->getSearchSourceIds());
        online->setUsageFigures (format, libraryState->getTotalFileCount(), counts.first, counts.second);
        online->setAnalyticsEnabled (settings->sendAnalytics.get());
    }
}

void AppActions::shutdown()
{
    log->log ("AppActions::shutdown");

    // Downloads are shared by the process, so only the last instance ends them. With two instances
    // open the first to close sees a count of 2 and leaves them running; the second sees 1,
    // itself, and stops them.
    if (TonalithPluginProcessor::getLiveProcessorCount() == 1 && online != nullptr)
        online->shutdownDownloads();

    stopTimer();
}

bool AppActions::shouldAutoPlay()
{
    // When this holds, the load stays silent whatever the user's setting says. Code that wants the
    // setting alone asks isAutoPlayOn.
    if (takeFirstLoad())
        return false;

    return isAutoPlayOn();
}

bool AppActions::isAutoPlayOn() const
{
    return settings->autoPlay.get();
}

//==============================================================================
void AppActions::saveState (juce::MemoryBlock& destination, const juce::ValueTree& parameters)
{
    // The account goes into the tree only where the model may be touched; a
    // host's own thread saves the snapshot as the message thread left it.
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating(); manager != nullptr && manager->isThisTheMessageThread())
        productActions->saveState (model->getUserAccountState());

    stateStore->save (destination, parameters);
}

juce::ValueTree AppActions::loadState (const void* data, int sizeInBytes)
{
    // The rest of the restore, with its sample, account and metering, happens in
    // restoredStateApplied, which the constructor gave the store as its callback.
    return stateStore->load (data, sizeInBytes);
}

// Matches the restored path with a file of this library. True means currentSample now holds the
// sample with this library's id. False has two meanings, told apart by
// restoredSampleAwaitsLibrary: set, the library is still closed and startup will ask again; clear,
// there is no sample to load.
bool AppActions::resolveRestoredSample()
{
    // Cleared first, so that each early return but the one for a closed library leaves nothing
    // waiting.
    restoredSampleAwaitsLibrary = false;
    auto* selected = model->getSelectedSampleState();
    const auto path = selected != nullptr ? selected->samplePath.get() : juce::String();

    if (path.isEmpty())
        return false;

    log->log ("AppActions:: Selected sample path from state " + path);

    // A host restores a project before the start-up has opened the library,
    // and plays it without ever opening the editor (which loads the library
    // into the models): the check waits for the one and loads the sources itself.
    if (! dataService->isOpen())
    {
        restoredSampleAwaitsLibrary = true;
        log->log ("AppActions:: The library is not open yet; the restored sample waits for it");
        return false;
    }

    if (libraryState->getSources().empty())
        dataService->sources().getAllFileSources();

    // A chunk names a file; only one the library knows is ever opened.
    const auto knownId = juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()
                             ? dataService->files().findFileByAbsolutePath (path)
                             : 0;

    // Covers both failures: a relative path or a missing file gives 0 without asking the database,
    // and a file the library does not know gives no positive id.
    if (knownId <= 0)
    {
        log->log ("AppActions:: The restored sample is not in the library; it is not loaded");
        return false;
    }

    // The id is set after the copy, so the one this library has for the path wins over whatever
    // the restored state brought along.
    selected->copyToItem (currentSample.get());
    currentSample->setSampleId (knownId);
    return true;
}

void AppActions::restoredStateApplied (const juce::ValueTree& tree)
{
    // The result is not needed here, because the processor applies the state either way. If the
    // library is still closed, the message posted by startup applies it once more when the sample
    // has been found.
    resolveRestoredSample();
    productActions->loadState (model->getUserAccountState());

    const auto sampler = tree.getChildWithName (samplerType);

    // A state without the property leaves the metering as it is instead of switching it off.
    if (processor != nullptr && sampler.hasProperty (useRmsMeteringId))
        processor->setUseRmsMetering ((bool) sampler.getProperty (useRmsMeteringId));

    if (processor != nullptr)
        processor->applyRestoredState();

    // Comes last, so that whoever listens finds the sample, the account and the processor already
    // brought up to date.
    if (onStateRestored != nullptr)
        onStateRestored();
}

//==============================================================================
void AppActions::attachEditor (EditorServices& services)
{
    // Set at once, so that the accessors below can reach the editor's services; only the questions
    // wait for the posted message.
    editor = &services;

    // After the editor's construction has returned: the question reads the
    // database, so not before the start-up has opened it.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<AppActions> (this)]
    {
        // The weak reference is read afresh for each step, so the second does not rely on the
        // first having left the controller alive.
        if (auto* self = weakThis.get())
            self->startupReport->showPendingAlert();

        // One question at a time: the key scan waits while the download
        // folder's dialog shows.
        if (auto* self = weakThis.get())
            if (! self->isStartingUp() && self->dataService->isOpen() && ! self->afterEditorOpened())
                self->tagMaintenance->askKeyScan (false);
    });
}

void AppActions::detachEditor (EditorServices& services)
{
    // A late call from an editor that has already been replaced must not detach the one now
    // attached.
    if (editor.get() != &services)
        return;

    log->log ("AppActions:: Editor Closed");
    editor = nullptr;
    windowCommands->editorClosed();
    stopAnalysis();

    // The editor's overlays go with it, and the jobs they showed end.
    for (auto* job : runningJobs)
        job->detachOverlay();
}

// These accessors ask the editor attached at the moment. Callers fetch the service at each use and
// test it for null instead of keeping the pointer, which would outlast the editor.
ThreadWithModal::Overlay* AppActions::getModals() { return lent (&EditorServices::modals); }
ToastNotifications* AppActions::getNotifications() { return lent (&EditorServices::toasts); }
MiniConfirmation* AppActions::getMiniConfirmation() { return lent (&EditorServices::miniConfirmation); }
FloatingWindowOverlay* AppActions::getFloatingWindowOverlay() { return lent (&EditorServices::floatingOverlay); }
QuestionBox* AppActions::getQuestionBox() { return lent (&EditorServices::questions); }
TagDialogs* AppActions::getTagDialogs() { return lent (&EditorServices::tagDialogs); }
ItemMenu* AppActions::getItemMenu() { return lent (&EditorServices::itemMenu); }

bool AppActions::isMenuBarEnabled() const
{
    // With no editor attached the answer is true.
    auto* services = editor.get();
    return services == nullptr || services->menuBarEnabled;
}

//==============================================================================
void AppActions::buildStoreActions()
{
    const auto moveSource = [this] (FileSource& source, juce::File& target)
    {
        return libraryActions->moveSource (source, target);
    };

    // The packs' move runs under the modal box; the body stops when asked to.
    const auto runMoveJob = [this] (std::function<void (std::function<bool (double)>)> body)
    {
        // Wraps the mover in a job: the mover gets a function to report progress to, whose return
        // value tells it whether to go on. False comes back once the job's thread has been asked
        // to exit.
        const auto job = [body = std::move (body)] (LongRunningAction& action)
        {
            body ([&action] (double progress)
                  {
                      if (action.threadShouldExit())
                          return false;

                      action.setProgress (progress);
                      return true; });
        };

        // The job has no cancel button, so a request to stop comes from elsewhere, such as
        // endRunningJobs when the controller is destroyed.
        runLongRunningAction (TRANS ("Moving files"), true, false, job);
    };

    downloadLocation = std::make_unique<DownloadLocation> (DownloadLocation::Services {
        *settings, *dataService, *libraryState, *log,
        [this]() -> DownloadFolderDialogs*
        { return lent (&EditorServices::downloadFolderDialogs); },
        [this]() -> LibraryDialogs*
        { return getLibraryDialogs(); },
        moveSource, runMoveJob,
        [this]
        { refreshAllInstances(); } });

    // Without online services this is an empty set, so its pointers are tested before use, as
    // feedDownloadAllQueue does.
    storePacks = online != nullptr ? online->getStorePacks() : OnlineServices::StorePacks {};
    ProductActions::Services productServices { storePacks, services->account.get(), *libraryState, *downloadLocation, *model, online, *log };
    // Converted to the base inside a member function, which works even if the base is not
    // accessible to make_unique.
    ProductActions::Controller& asProductController = *this;
    productActions = std::make_unique<ProductActions> (asProductController, productServices);
}

bool AppActions::afterEditorOpened()
{
    // The setting already says that the window shows, so it is called without a flip;
    // showDownloadsWindow flips, and only when the setting is off.
    if (auto* layout = model->getLayoutState(); layout != nullptr && layout->showCurrentDownloadsWindow.get())
        toggleCurrentDownloadsWindow (false);

    // Asked once per instance: Ignore means the folder comes back later.
    if (downloadFolderChecked)
        return false;

    // Set before the check, so that an editor opened again while the dialog is up does not ask a
    // second time. The result tells attachEditor to hold back the key scan question.
    downloadFolderChecked = true;
    return downloadLocation->checkDownloadFolder();
}

void AppActions::downloadSamplePackZip (juce::int64 productId)
{
    productActions->downloadSamplePackZip (productId);
}

void AppActions::downloadAllSamples (juce::int64 productId)
{
    productActions->downloadAllSamples (productId);
}

void AppActions::downloadPackItem (const std::shared_ptr<AudioLibraryItem>& item)
{
    productActions->downloadPackItem (item);
}

void AppActions::showProductInfo (juce::int64 productId)
{
    productActions->showProductInfo (productId);
}

void AppActions::hideProductInfo()
{
    productActions->hideProductInfo();
}

void AppActions::filterByPack (int sourceId)
{
    productActions->filterByPack (sourceId);
}

void AppActions::restoreSession()
{
    productActions->restoreSession();
}

bool AppActions::chooseFolderForVEXAContent (bool showMessage)
{
    return downloadLocation->chooseFolderForVEXAContent (showMessage);
}

void AppActions::toggleCurrentDownloadsWindow (bool flip)
{
    productActions->toggleCurrentDownloadsWindow (flip);
}

void AppActions::showDownloadsWindow()
{
    // Flips only a hidden window, so asking twice cannot close it.
    if (auto* layout = model->getLayoutState(); layout != nullptr && ! layout->showCurrentDownloadsWindow.get())
        toggleCurrentDownloadsWindow (true);
}

LayoutState* AppActions::getLayoutState()
{
    return model->getLayoutState();
}

void AppActions::fetchMissingProductData()
{
    // The job runs the message loop: the controller may go meanwhile.
    const juce::WeakReference<AppActions> alive (this);
    productActions->fetchMissingProductData();

    // Unlike loadData, this does not use the background version of the update.
    if (alive.get() != nullptr && dataService->isOpen())
        lifecycleServices->analyser.getDataService().updateAnalysisStatus();
}

void AppActions::refreshAllInstances()
{
    instances->callOnAll ([] (AppActions* actions)
                          {
                              // The cache goes first, so that the rerun cannot show stale rows.
                              // The false keeps each list at its place.
                              actions->getSampleList().clearCache();
                              actions->rerunSearch (false); });
}

ProductActions::ItemPtr AppActions::selectCachedItem (int fileId)
{
    // Looks in the list's cache alone. A file that is not there gives null and leaves the
    // selection as it was.
    auto item = sampleList->getCachedItem (fileId);

    if (item != nullptr)
        sampleSelection->selectItem (item, true);

    return item;
}

bool AppActions::runProductJob (const juce::String& title, std::function<void (ThreadWithModal&)> body)
{
    // Only a finished job gives true. False covers both a cancelled job and a destroyed
    // controller, so after it a caller cannot take the controller to be alive.
    return runLongRunningAction (title, true, false, [body = std::move (body)] (LongRunningAction& job)
                                 { body (job); })
           == JobEnd::finished;
}

void AppActions::productDataArrived()
{
    // Adds up the counts the sources already hold instead of counting in the database: sources of
    // 120 and 30 files give 150.
    int total = 0;

    for (const auto& source : libraryState->getSources())
        total += source->getFileCount();

    libraryState->setTotalFileCount (total);
    libraryActions->refreshTagCounts();

    // A failed read costs no more than the user count; the analysis and the searches below still
    // follow.
    try
    {
        services->account->setUserCount ((int) dataService->favourites().getUserProductMap().size());
    }
    catch (const std::exception& e)
    {
        log->log ("AppActions:: Could not count the store's users : " + juce::String (e.what()));
    }

    runAnalysisIfRequired();
    instances->callOnAll ([] (AppActions* actions)
                          { actions->rerunSearch (false); });
}

void AppActions::feedDownloadAllQueue()
{
    if (storePacks.downloads != nullptr && searchService->isOpen())
        storePacks.downloads->processDownloadingAllSamples (*searchService);
}

//==============================================================================
void AppActions::askRefreshLibraries()
{
    auto* notifications = getNotifications();

    if (notifications == nullptr)
        return;

    log->log ("AppActions:: ask user if should refresh");

    ToastMessage toast;
    toast.type = ToastMessage::warning;
    toast.text = juce::translate (refreshQuestion);
    toast.flags = ToastMessage::firstButtonFlag | ToastMessage::secondButtonFlag;
    toast.firstButtonText = juce::translate ("Yes");
    toast.secondButtonText = juce::translate ("No");
    // The answer comes back as the button's text, so it is compared with the translated Yes kept
    // in the capture. Any other answer counts as No. The toast may outlive the controller, hence
    // the weak reference.
    toast.onAnswer = [weakThis = juce::WeakReference<AppActions> (this), yes = toast.firstButtonText] (const juce::String& answer)
    {
        auto* self = weakThis.get();

        if (self == nullptr)
            return;

        if (answer == yes)
        {
            // The analysis stops before the refresh begins; the No branch asks for it again
            // instead.
            self->stopBackgroundAnalysis();
            self->libraryActions->refreshSources();
        }
        else
        {
            self->runAnalysisIfRequired();
        }
    };

    notifications->showToast (toast);
}

juce::var AppActions::getSearchMetrics()
{
    return searchMetrics->toJson();
}

void AppActions::logUsageEvent (int eventType, const juce::var& data)
{
    if (online != nullptr)
        online->logEvent (eventType, data);
}

//==============================================================================
void AppActions::onAnalysedSource (int sourceId)
{
    // Acts only when the analysis reports that it is on no source any more, not at each source it
    // moves to. During a refresh the rerun is left to onRefresh, which brings the list up to date
    // at its end.
    if (sourceId == LibraryState::noAnalysisSource && ! libraryState->isRefreshInProgress())
        rerunSearch (false);
}

void AppActions::onSourceAction()
{
    // Asked twice, before the count starts and again when its result arrives, because a refresh or
    // an adding of folders may have begun in between.
    const auto holdsBack = [this]
    { return libraryState->isRefreshInProgress() || ! searchService->isOpen() || libraryActions->isAddingLibraries(); };

    if (holdsBack())
        return;

    // Counting reads the whole library: off the message thread. The list and
    // the analysis follow the count, as they did when it was read here.
    using Count = std::pair<int, juce::String>;
    // The counting function runs off the message thread and so captures no this, only a copy of
    // the path and a reference to the index. Its result pairs the count with an error text.
    libraryCount.ask<Count> ([path = searchService->getDatabasePath(), &index = dataService->getSearchIndex()] (const StopToken& stop) -> std::optional<Count>
    {
        // A first start's search index reads the whole library on every core it takes.
        index.waitForFirstStageUnless ([&stop] { return stop.isStopped(); });

        try
        {
            return Count { LocalSearchService::countTaggedFilesIn (path, stop), {} };
        }
        catch (const std::exception& e)
        {
            // Stopped: nobody waits for this count any more.
            if (stop.isStopped())
                return std::nullopt;

            // A failure travels as -1 with its message, so that it is logged on the message
            // thread. An empty library's 0 stays a valid count.
            return Count { -1, e.what() };
        }
    },
    [this, holdsBack] (Count count)
    {
        // What began meanwhile posts its own source action at its end.
        if (holdsBack())
            return;

        // On failure the old total stays, and the search and the analysis below go ahead all the
        // same.
        if (count.first >= 0)
            libraryState->setTotalFileCount (count.first);
        else
            log->log ("AppActions:: Could not count the library's files : " + count.second);

        rerunSearch (true);

        // A running timer means that a check is already due, so a second one is not made now.
        if (! isTimerRunning())
            runAnalysisIfRequired();
    });
}

void AppActions::onRefresh (bool refreshing)
{
    // The source actions a refresh posts are held back while it runs: at its
    // end the list and its totals follow whatever it changed.
    if (! refreshing)
        onSourceAction();

    auto* selected = model->getSelectedSampleState();

    if (refreshing || selected == nullptr || ! searchService->isOpen())
        return;

    const auto path = selected->samplePath.get();

    // Only an existing file with an absolute path is looked up; anything else leaves the selection
    // alone.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;

    // Copied into the scratch item, whose id is read below, so that the record of the current
    // sample is not overwritten.
    selected->copyToItem (restoredItemScratch.get());

    if (dataService->files().findFileByAbsolutePath (path) > 0 && restoredItemScratch->getSampleId() > 0)
        if (auto item = searchService->getItem (restoredItemScratch->getSampleId()))
            sampleSelection->selectItem (item, false);
}

LibraryDialogs* AppActions::getLibraryDialogs()
{
    return lent (&EditorServices::libraryDialogs);
}

void AppActions::clearSearch()
{
    searchActions->clearSearch (true);
}

void AppActions::sortByName()
{
    searchActions->setSortOrder (sortByNameColumn, true, true);
}

void AppActions::reloadSelectedSample()
{
    // Emptied before the refresh, so that nothing the refresh sets off is answered from an old
    // cached item.
    sampleList->clearCache();

    if (auto* selected = model->getSelectedSampleState())
        selected->refresh();
}

// Repeats the current search, for this instance or on behalf of another. From the top the cursor
// is reset; otherwise it is put at the current row, so that new results do not throw the user back
// to the start. With the search service closed nothing happens.
void AppActions::rerunSearch (bool fromTop)
{
    if (! searchService->isOpen())
        return;

    if (fromTop)
        sampleList->resetCursor();
    else
        sampleList->setCursorToCurrentRow();

    // A failed search is logged and goes no further. An exception let out here would also cut
    // short callOnAll, leaving the remaining instances with their old lists.
    try
    {
        searchService->findMatchingSamples (0, true, false);
    }
    catch (const std::exception& e)
    {
        log->log ("AppActions:: Search failed : " + juce::String (e.what()));
    }
}

//==============================================================================
void AppActions::selectRandomSample() { sampleSelection->selectRandomSample(); }
void AppActions::selectPreviousRandomSample() { sampleSelection->selectPreviousRandomSample(); }

//==============================================================================
AppActions::JobEnd AppActions::runJob (ThreadWithModal& job)
{
    // The list borrows a pointer to a job its caller owns, so the entry has to go before this
    // method returns. If the controller is destroyed meanwhile, endRunningJobs empties the list
    // instead.
    runningJobs.add (&job);

    // The message loop runs inside: the controller may be destroyed meanwhile.
    const juce::WeakReference<AppActions> alive (this);
    const auto completed = job.runThread();

    // The list went with the controller, so it cannot even be tidied here.
    if (alive.get() == nullptr)
        return JobEnd::controllerGone;

    runningJobs.removeFirstMatchingValue (&job);
    return completed ? JobEnd::finished : JobEnd::cancelled;
}

AppActions::JobEnd AppActions::runLongRunningAction (const juce::String& title, bool progressBar, bool withCancel,
                                                     LongRunningAction::Job job)
{
    // Analysis pauses for the whole job and is asked for again below, after a cancelled job as
    // well as a finished one.
    stopAnalysis();
    LongRunningAction action (std::move (job), this, title, progressBar, withCancel);
    const auto end = runJob (action);

    if (end != JobEnd::controllerGone)
        runAnalysisIfRequired();

    return end;
}

bool AppActions::retagAllLibraries()
{
    RetagAllJob job (libraryServices, getModals());

    // Cancelled part way, the libraries stay partly retagged; the counts follow all the same.
    if (runJob (job) == JobEnd::controllerGone)
        return false;

    libraryActions->refreshTagCounts();
    return true;
}

// Called by the destructor, before any member the jobs' threads may use is destroyed.
void AppActions::endRunningJobs()
{
    // All the jobs are told to stop before the first is waited for, so that they wind down side by
    // side: two that need 2 and 3 seconds take about 3, not 5.
    for (auto* job : runningJobs)
    {
        job->detachOverlay();
        job->cancel();
    }

    // The -1 waits without a limit, since going on with a thread still running would destroy
    // members under it.
    for (auto* job : runningJobs)
        job->waitForThreadToExit (-1);

    runningJobs.clear();
}

} // namespace vexa
