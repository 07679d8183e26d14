/*
 * Binds one flag to the state node, false while the property is missing, so that toggling it
 * writes to the tree.
 */
#include "state/MidiState.h"

namespace vexa
{

MidiState::MidiState (juce::ValueTree node, juce::UndoManager* undoManagerToUse)
    : ValueTreeWrapper (std::move (node), undoManagerToUse)
{
    midiReceived.referTo (state, Ids::midiReceived, undoManager, false);
}

void MidiState::toggleMidiReceived()
{
    midiReceived = ! midiReceived.get();
}

void MidiState::reset()
{
    resetToDefaults (midiReceived);
}

} // namespace vexa
