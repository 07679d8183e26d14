#pragma once

#include <juce_core/juce_core.h> // the platform macros

// The folder watcher of the platform built for.
#if JUCE_WINDOWS
#include "platform/WindowsFolderWatcher.h"
#else
#include "platform/InotifyFolderWatcher.h"
#endif

namespace vexa
{

#if JUCE_WINDOWS
using SystemFolderWatcher = WindowsFolderWatcher;
#else
using SystemFolderWatcher = InotifyFolderWatcher;
#endif

} // namespace vexa
