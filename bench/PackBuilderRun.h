#pragma once

// One run of a pack-source benchmark: a fresh database with the default tag
// tree, an empty library register and a builder writing into them.

#include "database/LocalDataService.h"
#include "online/PackSourceBuilder.h"
#include "online/ProductLists.h"
#include "platform/MainLog.h"
#include "state/LibraryState.h"
#include "state/TagsModel.h"

#include <memory>

namespace vexa::bench
{
struct PackBuilderRun
{
    PackBuilderRun (const juce::File& folder, int run)
    {
        library->clear();
        folder.getChildFile ("db").createDirectory();
        data->open (folder.getChildFile ("db").getChildFile ("vexa" + juce::String (run) + ".db3"), true);
        data->tags().loadTags();
        lists = std::make_unique<ProductLists> (data->appMeta());
        builder = std::make_unique<PackSourceBuilder> (PackSourceBuilder::Services { *library, *data, *lists, *log });
        builder->setContentDownloadFolder (folder.getChildFile ("Downloads"));
    }

    ~PackBuilderRun()
    {
        library->clear();
        builder.reset();
        lists.reset();
        data.reset();
    }

    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<TagsModel> tags;
    juce::SharedResourcePointer<MainLog> log;
    std::unique_ptr<LocalDataService> data = std::make_unique<LocalDataService>();
    std::unique_ptr<ProductLists> lists;
    std::unique_ptr<PackSourceBuilder> builder;
};
} // namespace vexa::bench
