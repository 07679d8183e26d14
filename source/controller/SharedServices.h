#pragma once

#include "controller/AppActionsInstances.h"
#include "controller/AppActionsSyncInstances.h"
#include "database/LocalDataService.h"
#include "database/SavedSearchModel.h"
#include "indexing/SyncContentsService.h"
#include "platform/SystemFolderWatcher.h"
#include "platform/MainLog.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/ModelServices.h"
#include "state/SettingsState.h"
#include "state/SharedUserAccountState.h"
#include "state/TagsModel.h"

#include <juce_events/juce_events.h>

namespace vexa
{

// The process-wide services, acquired in this one place: each plug-in instance
// holds one juce::SharedResourcePointer<SharedServices> and hands the objects
// below to the constructors that use them, by reference. Members are created in
// declaration order (the log first) and destroyed in reverse, with the last
// instance of the process. Message thread.
struct SharedServices
{
    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<SettingsState> settings;
    juce::SharedResourcePointer<SharedUserAccountState> account;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<FavouritesModel> favourites;
    juce::SharedResourcePointer<TagsModel> tags;
    juce::SharedResourcePointer<LocalDataService> dataService;
    juce::SharedResourcePointer<SavedSearchModel> savedSearches;
    juce::SharedResourcePointer<AppActionsInstances> instances;

    // The folder sync service: watches nothing until auto sync starts.
    SystemFolderWatcher folderWatcher { *log };
    AppActionsSyncInstances syncInstances { *instances };
    SyncContentsService syncContents { *dataService, *library, *tags, *log, folderWatcher, &syncInstances };

    // What an instance's model and its node wrappers are given.
    ModelServices getModelServices()
    {
        return { *log, *library, *tags, *favourites, *account, *dataService };
    }
};

} // namespace vexa
