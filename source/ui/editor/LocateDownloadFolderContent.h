#pragma once

#include "ui/editor/LocateFolderContent.h"

#include <functional>

namespace vexa
{

// The missing-download-folder dialog's content: Ignore (which drops onLocate
// and what it holds) or Locate; a Locate that reports false keeps the dialog
// open for a new message. Message thread.
class LocateDownloadFolderContent : public LocateFolderContent
{
public:
    explicit LocateDownloadFolderContent (AppActions* controller);

    std::function<void()> onIgnore;
    std::function<bool()> onLocate;
};

} // namespace vexa
