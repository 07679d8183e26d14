#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// A file's or folder's last modification in milliseconds since 1970, to the
// millisecond (the framework's own reading keeps whole seconds only, so a
// change in the second of a scan would go unseen). 0 when it can't be read.
juce::int64 getModificationTimeMs (const juce::File& file);

} // namespace vexa
