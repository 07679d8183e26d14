#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// The file of that name in the folder: what folder.getChildFile (name) gives,
// without parsing the whole path again when the name is one plain component
// (no separator, not starting with a dot or a home-folder tilde), as the
// names of scanned files are. Any other name takes getChildFile's path.
juce::File childFile (const juce::File& folder, const juce::String& name);

} // namespace vexa
