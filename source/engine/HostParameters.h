#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa
{

// The twelve parameters the plug-in shows to the host, in host index order,
// with their texts for display and typed entry. The conversions touch no
// shared state, so any host thread may run them.
struct HostParameters
{
    // The ids are what hosts store in their projects; spelled as they always were.
    static inline const juce::String gain { "Gain" };
    static inline const juce::String filtersEnabled { "FiltersEnbabled" };
    static inline const juce::String highPassCutoff { "HighPassCutoff" };
    static inline const juce::String lowPassCutoff { "LowPassCutoff" };
    static inline const juce::String fadeIn { "FadeIn" };
    static inline const juce::String fadeOut { "FadeOut" };
    static inline const juce::String random { "Random" };
    static inline const juce::String randomBack { "RandomBack" };
    static inline const juce::String midiMode { "MIDImode" };
    static inline const juce::String playbackMode { "PlaybackMode" };
    static inline const juce::String stretchType { "StretchType" };
    static inline const juce::String transpose { "Transpose" };

    static inline const juce::Identifier stateType { "PARAMETERS" };

    static constexpr int count = 12;

    static constexpr float minGain = 0.0630957f;   // -24 dB
    static constexpr float maxGain = 3.1622779f;   // +10 dB
    static constexpr float gainStep = 0.001f;
    static constexpr float maxCutoff = 140.0f;
    static constexpr float cutoffStep = 0.001f;
    static constexpr float continuousStep = 1.0e-30f;
    static constexpr float maxTranspose = 12.0f;
    static constexpr float transposeStep = 0.01f;

    // Cutoff positions 0..140 lie on an exponential frequency scale.
    static constexpr float cutoffBase = 2.7182817f;
    static constexpr float cutoffFactor = 0.05f;
    static constexpr float cutoffOffset = 3.0f;
    static constexpr float minCutoffHz = 20.0f;
    static constexpr float maxCutoffHz = 22000.0f;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    // Gain steps of gainStep counted from zero, so 1.0 (0 dB) is a legal value.
    static juce::NormalisableRange<float> gainRange();

    static float cutoffToHertz (float position);

    static juce::String gainToText (float gain);
    static float textToGain (const juce::String& text);
    static juce::String switchToText (bool on);
    static bool textToSwitch (const juce::String& text);
    static juce::String cutoffToText (float position);
    static juce::String fadeToText (float fraction);
    static float textToFade (const juce::String& text);
    static juce::String transposeToText (float semitones);
    static float textToTranspose (const juce::String& text);

    static const juce::StringArray& midiModeNames();
    static const juce::StringArray& playbackModeNames();
    static const juce::StringArray& stretchTypeNames();
};

} // namespace vexa
