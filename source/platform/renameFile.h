#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Renames a file in one step, replacing what the target held, on the same
// volume only (never a copy). Paths outside any ANSI code page work on Windows.
bool renameFile (const juce::File& from, const juce::File& to);

} // namespace vexa
