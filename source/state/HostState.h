#pragma once

#include "state/ValueTreeWrapper.h"

#include <vector>

namespace vexa
{

// The host tempo the preview follows and the launch quantisation of the
// preview (the HOST node). Message thread only.
class HostState : public ValueTreeWrapper
{
public:
    struct Ids
    {
        static inline const juce::Identifier HOST { "HOST" };
        static inline const juce::Identifier tempo { "tempo" };
        static inline const juce::Identifier useLink { "useLink" };
        static inline const juce::Identifier tripletQuantise { "tripletQuantise" };
        static inline const juce::Identifier dottedQuantise { "dottedQuantise" };
        static inline const juce::Identifier launchQuantise { "launchQuantise" };
        static inline const juce::Identifier gateOrWaitForQuantise { "gateOrWaitForQuantise" };
        static inline const juce::Identifier retriggerEveryLaunchQuantum { "retriggerEveryLaunchQuantum" };
    };

    // A launch quantum as the menu shows it: a base note length in beats and
    // its dotted or triplet variant.
    struct LaunchQuantise
    {
        bool dotted = false;
        bool triplet = false;
        float beats = 0.0f;
    };

    struct LaunchQuantiseOption
    {
        float beats;
        juce::String label;
    };

    static constexpr double defaultTempo = 120.0;
    static constexpr float defaultLaunchQuantise = 4.0f;
    static constexpr float dottedFactor = 1.5f;
    static constexpr float tripletFactor = 2.0f / 3.0f;

    HostState (juce::ValueTree node, juce::UndoManager* undoManagerToUse);

    juce::CachedValue<double> tempo;
    juce::CachedValue<bool> useLink;
    juce::CachedValue<bool> tripletQuantise;
    juce::CachedValue<bool> dottedQuantise;
    juce::CachedValue<float> launchQuantise;
    // useLink as it was when the wrapper was built; later changes don't reach it.
    bool linkActive = false;
    juce::CachedValue<bool> gateOrWaitForQuantise;
    juce::CachedValue<bool> retriggerEveryLaunchQuantum;
    bool launchPending = false;

    // Runtime values the preview synchroniser keeps current on this thread;
    // never stored in the tree.
    bool syncActive = false;
    double launchProgress = 0.0;
    double beatPhase = 0.0;
    double launchOffset = 0.0;

    void setLaunchQuantise (const LaunchQuantise& quantise);
    LaunchQuantise getLaunchQuantise() const;
    std::vector<LaunchQuantiseOption> getLaunchQuantiseOptions() const;

    // Tempo changes are never undoable; an unchanged tempo does nothing.
    void setTempo (double newTempo);
    void toggleRetrigger();
    bool isLaunchQuantised() const;
    void setLaunchPending (bool pending);

    // Stored properties back to their defaults; the in-memory flags stay.
    void reset();

private:
    std::vector<LaunchQuantiseOption> launchQuantiseOptions;
};

} // namespace vexa
