/*
 * Holds process-wide model objects for the length of one test and hands them out as one
 * ModelServices bundle, with folder queries that always come back empty.
 */
#pragma once

#include "platform/MainLog.h"
#include "state/FavouritesModel.h"
#include "state/LibraryQueries.h"
#include "state/LibraryState.h"
#include "state/ModelServices.h"
#include "state/SharedUserAccountState.h"
#include "state/TagsModel.h"

namespace vexa::test
{

// The process-wide objects a model's node wrappers are given, held for one
// test, with no database behind the folder queries.
struct ModelServicesForTests
{
    struct NoLibrary : LibraryQueries
    {
        std::vector<FolderRecord> getChildFolders (int) override { return {}; }
        std::vector<FolderRecord> getFolderParents (const juce::File&) override { return {}; }
        std::vector<int> getChildFolderIds (int) override { return {}; }
        juce::Array<juce::File> getFilePathsForIds (const FileIdSet&) override { return {}; }
    };

    // A SharedResourcePointer counts as one user of its object: the first in the process creates
    // it and the last to go deletes it, so state carries over to the next test only if something
    // else still holds it.
    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<SharedUserAccountState> account;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<FavouritesModel> favourites;
    juce::SharedResourcePointer<TagsModel> tags;
    NoLibrary noLibrary;

    ModelServices get() { return { *log, *library, *tags, *favourites, *account, noLibrary }; }
};

} // namespace vexa::test
