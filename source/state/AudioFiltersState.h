#pragma once

#include "state/ValueTreeWrapper.h"

namespace vexa
{

// Resonance and slope of the preview's low-pass and high-pass filters (the
// AUDIOFILTERS node). A slope flag picks 12 dB (true) over 6 dB (false).
// Message thread only.
class AudioFiltersState : public ValueTreeWrapper
{
public:
    struct Ids
    {
        static inline const juce::Identifier AUDIOFILTERS { "AUDIOFILTERS" };
        static inline const juce::Identifier lowPassRes { "lowPassRes" };
        static inline const juce::Identifier lowPassSlope { "lowPassSlope" };
        static inline const juce::Identifier highPassRes { "highPassRes" };
        static inline const juce::Identifier highPassSlope { "highPassSlope" };
    };

    static constexpr float defaultResonance = 1.0f;

    AudioFiltersState (juce::ValueTree node, juce::UndoManager* undoManagerToUse);

    juce::CachedValue<float> lowPassRes;
    juce::CachedValue<bool> lowPassSlope;
    juce::CachedValue<float> highPassRes;
    juce::CachedValue<bool> highPassSlope;

    void reset();
};

} // namespace vexa
