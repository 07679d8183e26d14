#pragma once

#include "ui/editor/DialogContentHolder.h"
#include "ui/editor/LocateDownloadFolderContent.h"

namespace vexa
{

// Holds the missing-download-folder dialog's content. Message thread.
class LocateDownloadFolderWindow : public DialogContentHolder<LocateDownloadFolderContent>
{
};

} // namespace vexa
