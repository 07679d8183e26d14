#pragma once

#include "state/ValueTreeWrapper.h"

#include <atomic>

namespace vexa
{

// The preview engine's settings saved with the instance (the SAMPLER node):
// MIDI playback mode, target key, transposition, normalisation and metering.
// Message thread, except the preview-playing flag, which any thread may set.
class SamplerState : public ValueTreeWrapper
{
public:
    struct Ids
    {
        static inline const juce::Identifier SAMPLER { "SAMPLER" };
        static inline const juce::Identifier midiPlaybackMode { "midiPlaybackMode" };
        static inline const juce::Identifier useTargetKey { "useTargetKey" };
        static inline const juce::Identifier targetKey { "targetKey" };
        static inline const juce::Identifier transposeAmount { "transposeAmount" };
        static inline const juce::Identifier stretchMode { "stretchMode" };
        static inline const juce::Identifier useRMSMetering { "useRMSMetering" };
        static inline const juce::Identifier useNormalise { "useNormalise" };
        static inline const juce::Identifier normaliseLevel { "normaliseLevel" };
    };

    enum MidiPlaybackMode
    {
        midiModeLoop = 0,
        midiModeFull = 1,
        midiModeStop = 2
    };

    static constexpr const char* midiModeLoopText = "MIDI_MODE_LOOP";
    static constexpr const char* midiModeFullText = "MIDI_MODE_FULL";
    static constexpr const char* midiModeStopText = "MIDI_MODE_STOP";
    static constexpr float defaultNormaliseLevel = -4.0f;

    // A transposition split into whole semitones (toward zero) and the rest.
    struct Transpose
    {
        int semitones = 0;
        float fraction = 0.0f;
    };

    SamplerState (juce::ValueTree node, juce::UndoManager* undoManagerToUse);

    juce::CachedValue<juce::String> midiPlaybackMode;
    juce::CachedValue<bool> useTargetKey;
    juce::CachedValue<int> targetKey;
    juce::CachedValue<float> transposeAmount;
    juce::CachedValue<bool> stretchMode;
    juce::CachedValue<bool> useRMSMetering;
    juce::CachedValue<bool> useNormalise;
    juce::CachedValue<float> normaliseLevel;

    // Resets the node to its defaults: every property removed through the
    // undo manager and read again; one change message.
    void refresh();

    int getMidiPlaybackMode() const;
    void setMidiPlaybackMode (int mode);
    Transpose getTranspose() const;

    void setPreviewPlaying (bool playing);
    bool isPreviewPlaying() const noexcept { return previewPlaying.load(); }

private:
    std::atomic<bool> previewPlaying { false };
};

} // namespace vexa
