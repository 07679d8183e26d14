#pragma once

#include "ui/sidepanel/DialogContentHolder.h"
#include "ui/sidepanel/LocateLibraryContent.h"

namespace vexa
{

// Holds the missing-library dialog's content. Message thread.
class LocateLibraryWindow : public DialogContentHolder<LocateLibraryContent>
{
};

} // namespace vexa
