#pragma once

#include "state/ValueTreeWrapper.h"

namespace vexa
{

// Whether the preview reacts to incoming MIDI (the MIDI node). Message thread only.
class MidiState : public ValueTreeWrapper
{
public:
    struct Ids
    {
        static inline const juce::Identifier MIDI { "MIDI" };
        static inline const juce::Identifier midiReceived { "midiReceived" };
    };

    MidiState (juce::ValueTree node, juce::UndoManager* undoManagerToUse);

    juce::CachedValue<bool> midiReceived;

    void toggleMidiReceived();
    void reset();
};

} // namespace vexa
