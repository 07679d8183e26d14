#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// The cache folder of store previews: "previews" inside the user's own
// temporary folder (PrivateTempFolder), created when missing (a failure to
// create it is ignored). Any thread.
juce::File getPreviewsFolder();

// The same folder's path, without touching the disk: for naming files, as
// every list item does, not for writing them.
juce::File getPreviewsFolderLocation();

// What the preview cache may take on disk.
constexpr juce::int64 previewsBudgetBytes = 52428800;

// Deletes the least recently used previews until the folder's previews take
// at most budgetBytes. Run at start-up and while previews arrive.
void trimPreviewsFolder (juce::int64 budgetBytes);

} // namespace vexa
