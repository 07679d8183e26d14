#pragma once

#include "controller/DownloadLocation.h"
#include "controller/ProductActions.h"
#include "online/PackSourceBuilder.h"
#include "online/ProductLists.h"

#include <memory>

namespace vexa::test
{

// What an instance's store actions are built from besides the scheduler, over
// a real database: the product lists, the pack builder and a download
// location whose questions go to the dialogs given and which moves no pack.
struct StoreActionsParts
{
    StoreActionsParts (LocalDataService& data, LibraryState& library, SettingsState& settings, MainLog& log,
                       DownloadFolderDialogs& dialogs)
        : lists (std::make_unique<ProductLists> (data.appMeta())),
          packs (std::make_unique<PackSourceBuilder> (PackSourceBuilder::Services { library, data, *lists, log })),
          location (std::make_unique<DownloadLocation> (DownloadLocation::Services {
              settings, data, library, log, [&dialogs]() -> DownloadFolderDialogs*
              { return &dialogs; },
              nullptr,
              [] (FileSource&, juce::File&)
              { return false; },
              nullptr, nullptr }))
    {
    }

    ProductActions::Services servicesFor (ProductDownloadService& scheduler, SharedUserAccountState& account,
                                          LibraryState& library, VexaModel& model, OnlineServices* online, MainLog& log)
    {
        return { { &scheduler, packs.get(), lists.get() }, account, library, *location, model, online, log };
    }

    std::unique_ptr<ProductLists> lists;
    std::unique_ptr<PackSourceBuilder> packs;
    std::unique_ptr<DownloadLocation> location;
};

} // namespace vexa::test
