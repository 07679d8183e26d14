#pragma once

#include "ui/editor/DialogContentHolder.h"
#include "ui/editor/LocateLibraryContent.h"

namespace vexa
{

// Holds the missing-library dialog's content. Message thread.
class LocateLibraryWindow : public DialogContentHolder<LocateLibraryContent>
{
};

} // namespace vexa
