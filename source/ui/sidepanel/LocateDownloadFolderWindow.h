#pragma once

#include "ui/sidepanel/DialogContentHolder.h"
#include "ui/sidepanel/LocateDownloadFolderContent.h"

namespace vexa
{

// Holds the missing-download-folder dialog's content. Message thread.
class LocateDownloadFolderWindow : public DialogContentHolder<LocateDownloadFolderContent>
{
};

} // namespace vexa
