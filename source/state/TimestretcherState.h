#pragma once

#include "state/ValueTreeWrapper.h"

namespace vexa
{

// Whether the preview follows the host tempo, the stretch preset and the
// Rubber Band option values it stands for (the TIMESTRETCHER node).
// Message thread only.
class TimestretcherState : public ValueTreeWrapper
{
public:
    struct Ids
    {
        static inline const juce::Identifier TIMESTRETCHER { "TIMESTRETCHER" };
        static inline const juce::Identifier stretchPhase { "stretchPhase" };
        static inline const juce::Identifier stretchFormant { "stretchFormant" };
        static inline const juce::Identifier stretchTransient { "stretchTransient" };
        static inline const juce::Identifier stretchDetector { "stretchDetector" };
        static inline const juce::Identifier stretchPitch { "stretchPitch" };
        static inline const juce::Identifier stretchPreset { "stretchPreset" };
        static inline const juce::Identifier stretchEnabled { "stretchEnabled" };
    };

    enum Preset
    {
        normalPreset = 0,
        drumsPreset = 1,
        smoothPreset = 2
    };

    TimestretcherState (juce::ValueTree node, juce::UndoManager* undoManagerToUse);

    juce::CachedValue<int> stretchPhase;
    juce::CachedValue<int> stretchFormant;
    juce::CachedValue<int> stretchTransient;
    juce::CachedValue<int> stretchDetector;
    juce::CachedValue<int> stretchPitch;
    juce::CachedValue<int> stretchPreset;
    juce::CachedValue<bool> stretchEnabled;

    // Resets the node to its defaults: every property removed through the
    // undo manager and read again; one change message.
    void refresh();

    // Nothing while stretching is off; an unknown preset writes Normal's values.
    void setPreset (int preset);
    void applyNormalOptions();
    void applyDrumsOptions();
    void applySmoothOptions();
    void nextPreset();
    void previousPreset();
    int getPreset() const;

    // The option word of a real-time stretcher for the current values.
    int getOptions() const;

private:
    void applyOptions (int phase, int formant, int detector, int pitch, int transient);
};

} // namespace vexa
