#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa::hostcheck
{

// The host chunk of a VST3 instance (the framework's VST3 hosting keeps the
// component's chunk base-64 encoded in its own XML) with the plug-in's state
// tree naming the file as the selected sample; the client's private data
// after the tree stays as it was. Empty when the chunk is not laid out so.
juce::MemoryBlock withSelectedSample (const juce::MemoryBlock& hostChunk, const juce::File& sample);

} // namespace vexa::hostcheck
