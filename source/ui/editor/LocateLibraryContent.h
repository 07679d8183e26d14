#pragma once

#include "ui/editor/LocateFolderContent.h"

#include <functional>

namespace vexa
{

// The missing-library dialog's content: Remove, Ignore or Locate. Message thread.
class LocateLibraryContent : public LocateFolderContent
{
public:
    explicit LocateLibraryContent (AppActions* controller);

    std::function<void (bool ignore)> onDecision;
    std::function<void()> onLocate;
};

} // namespace vexa
