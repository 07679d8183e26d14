#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// The cache folder of store previews: "previews" inside the system's temporary
// folder, created when missing (a failure to create it is ignored). Any thread.
juce::File getPreviewsFolder();

// The same folder's path, without touching the disk: for naming files, as
// every list item does, not for writing them.
juce::File getPreviewsFolderLocation();

} // namespace vexa
