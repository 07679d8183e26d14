#include "engine/RenderTarget.h"

#include "platform/PrivateTempFolder.h"
#include "platform/formatSeconds.h"
#include "state/SampleFile.h"

#include <cmath>

namespace vexa
{

namespace
{
const char* const noteNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

juce::String slopeText (bool steep) { return steep ? "12dB" : "6dB"; }

// The key of a key number as a pitch class 1..12, 0 without a key.
int pitchClassOf (int key)
{
    return key >= SampleFile::firstKey && key <= SampleFile::lastKey ? (key - 1) / SampleFile::keysPerPitchClass + 1
                                                                      : 0;
}

juce::String keyName (int key)
{
    if (key < 0 || key > SampleFile::lastKey)
        return {};

    return SampleFile::keyNames[(size_t) key];
}

juce::String pitchText (const RenderTarget::Facts& facts)
{
    juce::String text;
    const auto itemClass = pitchClassOf (facts.itemKey);

    // The key is compared as a pitch class: C# and C# min sound at the same
    // pitch, and a C# sample taken to D# is transposed.
    if (facts.useTargetKey && itemClass != 0 && facts.targetKey != 0 && itemClass != facts.targetKey)
        text << keyName (facts.itemKey) << " - " << RenderTarget::noteName (facts.targetKey);

    if (facts.transpose != 0.0)
    {
        if (text.isNotEmpty())
            text << " -- ";

        if (facts.transpose >= 0.0)
            text << "+";

        text << juce::String (facts.transpose, 2);
    }

    return text;
}

juce::String gainText (float gain)
{
    if (gain == 0.0f)
        return "-Inf dB";

    const auto db = 20.0 * std::log10 ((double) gain);
    return (db > 0.0 ? "+" : "") + juce::String (db, 1) + "dB";
}
} // namespace

juce::String RenderTarget::stretchPresetName (int preset)
{
    switch (preset)
    {
        case 0: return "Normal";
        case 1: return "Drums";
        case 2: return "Smooth";
        default: return {};
    }
}

juce::String RenderTarget::noteName (int pitchClass)
{
    return pitchClass >= 1 && pitchClass <= 12 ? juce::String (noteNames[pitchClass - 1]) : juce::String();
}

juce::String RenderTarget::buildSuffix (const Facts& facts, const RenderSettings& settings)
{
    juce::String suffix;

    if ((facts.startPoint > 0.0 || facts.endPoint < 1.0) && settings.trimmed)
    {
        const auto len = (float) facts.sampleFrames;
        const auto s = (int) (len * (float) facts.startPoint);
        const auto e = (int) (len * (float) facts.endPoint);
        suffix << " Trimmed (" << s << "-" << e << ")";
    }

    if (facts.stretchEnabled && settings.stretched)
        suffix << " Stretched (" << juce::String (facts.itemTempo, 2) << " - " << juce::String (facts.hostTempo, 2)
               << " " << stretchPresetName (facts.stretchPreset) << ")";

    if (settings.pitched)
    {
        const auto pitch = pitchText (facts);

        if (pitch.isNotEmpty())
            suffix << " Pitched (" << pitch << ")";
    }

    if (settings.gain)
        suffix << " Gain " << gainText (facts.gain);

    if (settings.filtered)
        suffix << " Filtered (LP " << slopeText (facts.lowPassSteep) << " " << facts.lowPassCutoffText << " Q"
               << juce::String (facts.lowPassResonance, 1) << " - HP " << slopeText (facts.highPassSteep) << " "
               << facts.highPassCutoffText << " Q" << juce::String (facts.highPassResonance, 1) << ")";

    if (settings.faded && facts.fadeIn > 0.0f)
        suffix << " Fade In " << formatSeconds (facts.itemLengthMs * (double) facts.fadeIn / 1000.0);

    if (settings.faded && facts.fadeOut > 0.0f)
        suffix << " Fade Out " << formatSeconds (facts.itemLengthMs * (double) facts.fadeOut / 1000.0);

    switch (facts.playbackMode)
    {
        case 1: suffix << " Reversed"; break;
        case 2: suffix << " Ping-pong Forward"; break;
        case 3: suffix << " Ping-pong Reverse"; break;
        default: break;
    }

    suffix << " [" << juce::String::toHexString ((juce::uint32) facts.filePath.hashCode()) << "]";
    return suffix;
}

juce::String RenderTarget::buildPath (const Facts& facts, const RenderSettings& settings)
{
    const auto& path = facts.filePath;
    const auto nameStart = path.lastIndexOfChar (facts.separator) + 1;
    const auto fileName = path.substring (nameStart);

    juce::String folder = path.substring (0, nameStart);

    if (facts.customFolder.isNotEmpty())
    {
        folder = facts.customFolder;

        if (! folder.endsWithChar (facts.separator))
            folder << juce::String::charToString (facts.separator);
    }

    // Only the file name's own extension goes: a folder whose name holds the
    // same text stays as it is, and a name without an extension keeps it all
    // (the target never lands on the library file).
    const auto dot = fileName.lastIndexOfChar ('.');
    const auto stem = dot >= 0 ? fileName.substring (0, dot) : fileName;

    return folder + stem + buildSuffix (facts, settings) + renderedExtension;
}

juce::String RenderTarget::workFileName (const juce::String& targetPath)
{
    return juce::String::toHexString (targetPath.hashCode64()) + renderedExtension;
}

juce::File RenderTarget::getRendersFolder()
{
    // Inside the user's own temporary folder: one shared by every user would
    // let another plant a work file that is taken as already rendered.
    return PrivateTempFolder::folder (rendersFolderName);
}

juce::File RenderTarget::getWorkFile (const juce::String& targetPath)
{
    return getRendersFolder().getChildFile (workFileName (targetPath));
}

} // namespace vexa
