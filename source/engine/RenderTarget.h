#pragma once

#include "engine/RenderSettings.h"

#include <juce_core/juce_core.h>

namespace vexa
{

// Where a rendered copy of a sample goes and under which names: the target
// beside the library file (or in the rendered-files folder) named after the
// sample and every edit that shapes its audio, and the work file in the
// temporary "renders" folder named by the target's hash. Pure text work on a
// snapshot of the state; any thread.
struct RenderTarget
{
    // Everything the name is made of, gathered on the message thread.
    struct Facts
    {
        juce::String filePath;
        juce::juce_wchar separator = juce::File::getSeparatorChar();
        // The folder for rendered files, or empty for beside the library file.
        juce::String customFolder;

        juce::int64 sampleFrames = 0;
        double startPoint = 0.0;
        double endPoint = 1.0;

        bool stretchEnabled = false;
        double itemTempo = 0.0;
        double hostTempo = 120.0;
        int stretchPreset = 0;

        bool useTargetKey = false;
        int itemKey = 0;
        int targetKey = 0; // pitch class 1..12, 0 for none
        double transpose = 0.0;

        float gain = 1.0f;

        bool lowPassSteep = false;
        juce::String lowPassCutoffText;
        float lowPassResonance = 1.0f;
        bool highPassSteep = false;
        juce::String highPassCutoffText;
        float highPassResonance = 1.0f;

        double itemLengthMs = 0.0;
        float fadeIn = 0.0f;
        float fadeOut = 0.0f;

        int playbackMode = 0;
    };

    static constexpr const char* rendersFolderName = "renders";
    static constexpr const char* renderedExtension = ".wav";

    // The target path: the library file's name without its own extension,
    // the processing suffix and ".wav", in its folder or the custom one.
    static juce::String buildPath (const Facts& facts, const RenderSettings& settings);
    static juce::String buildSuffix (const Facts& facts, const RenderSettings& settings);

    // The work file's name: the 64-bit text hash of the target path in
    // lower-case hexadecimal, then ".wav".
    static juce::String workFileName (const juce::String& targetPath);

    // "renders" in the user's private temporary folder, created when missing.
    static juce::File getRendersFolder();
    static juce::File getWorkFile (const juce::String& targetPath);

    static juce::String stretchPresetName (int preset);
    // "C" .. "B" for pitch classes 1..12, empty otherwise.
    static juce::String noteName (int pitchClass);
};

} // namespace vexa
