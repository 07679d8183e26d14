/*
 * Edits a saved state from outside the plug-in: unwraps the XML and base-64 layers, changes two
 * properties of the tree, and wraps it again in the same layers.
 */
#include "Vst3SampleState.h"

namespace vexa::hostcheck
{

juce::MemoryBlock withSelectedSample (const juce::MemoryBlock& hostChunk, const juce::File& sample)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostChunk.getData(), (int) hostChunk.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return {};

    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding (component->getAllSubText());
    auto state = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());

    if (! state.hasType ("WAVE"))
        return {};

    // Writing the untouched tree back out measures how many bytes of the chunk it takes, so the
    // rest can be copied behind the edited tree. The jmin keeps the tail's unsigned length from
    // wrapping below zero.
    juce::MemoryOutputStream original;
    state.writeToStream (original);
    const auto treeSize = juce::jmin (original.getDataSize(), chunk.getSize());

    state.setProperty ("version", 5, nullptr);
    state.getOrCreateChildWithName ("SELECTED_SAMPLE", nullptr).setProperty ("samplePath", sample.getFullPathName(), nullptr);

    juce::MemoryOutputStream edited;
    state.writeToStream (edited);
    edited.write (static_cast<const char*> (chunk.getData()) + treeSize, chunk.getSize() - treeSize);

    component->deleteAllTextElements();
    component->addTextElement (edited.getMemoryBlock().toBase64Encoding());
    juce::MemoryBlock newHostChunk;
    juce::AudioProcessor::copyXmlToBinary (*xml, newHostChunk);
    return newHostChunk;
}

} // namespace vexa::hostcheck
