#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// The cache folder of store previews: "previews" inside the system's temporary
// folder, created when missing (a failure to create it is ignored). Any thread.
juce::File getPreviewsFolder();

} // namespace vexa
