/*
 * Ties the sampler's settings to properties of one value tree node, so reads come from cached
 * values and writes go through the undo manager. The MIDI mode is kept as text in the node and
 * turned into a number and back by its two accessors. The preview-playing flag is held outside the
 * node, so it is neither saved nor undone.
 */
#include "state/SamplerState.h"

#include <cmath>

namespace vexa
{

SamplerState::SamplerState (juce::ValueTree node, juce::UndoManager* undoManagerToUse)
    : ValueTreeWrapper (std::move (node), undoManagerToUse)
{
    midiPlaybackMode.referTo (state, Ids::midiPlaybackMode, undoManager, midiModeLoopText);
    useTargetKey.referTo (state, Ids::useTargetKey, undoManager, false);
    targetKey.referTo (state, Ids::targetKey, undoManager, 0);
    transposeAmount.referTo (state, Ids::transposeAmount, undoManager, 0.0f);
    stretchMode.referTo (state, Ids::stretchMode, undoManager, true);
    useRMSMetering.referTo (state, Ids::useRMSMetering, undoManager, false);
    useNormalise.referTo (state, Ids::useNormalise, undoManager, false);
    normaliseLevel.referTo (state, Ids::normaliseLevel, undoManager, defaultNormaliseLevel);
}

void SamplerState::refresh()
{
    resetToDefaults (midiPlaybackMode, useTargetKey, targetKey, transposeAmount, stretchMode, useRMSMetering,
                     useNormalise, normaliseLevel);
    reread (midiPlaybackMode, useTargetKey, targetKey, transposeAmount, stretchMode, useRMSMetering, useNormalise,
            normaliseLevel);
    sendChangeMessage();
}

int SamplerState::getMidiPlaybackMode() const
{
    const auto text = midiPlaybackMode.get();

    if (text == midiModeLoopText)
        return midiModeLoop;

    if (text == midiModeFullText)
        return midiModeFull;

    // Any other text, an unknown one included, reads as stop.
    return midiModeStop;
}

void SamplerState::setMidiPlaybackMode (int mode)
{
    switch (mode)
    {
        case midiModeLoop: midiPlaybackMode = midiModeLoopText; break;
        case midiModeFull: midiPlaybackMode = midiModeFullText; break;
        case midiModeStop: midiPlaybackMode = midiModeStopText; break;
        // A number outside the enum leaves the stored mode as it was.
        default: break;
    }
}

SamplerState::Transpose SamplerState::getTranspose() const
{
    const auto amount = transposeAmount.get();
    // Both parts keep the sign of the amount: -2.5 splits into -2 and -0.5.
    const auto whole = std::trunc (amount);
    return { static_cast<int> (whole), amount - whole };
}

void SamplerState::setPreviewPlaying (bool playing)
{
    // Swapping and comparing in one atomic step sends a message only for a real change, even with
    // several threads setting the flag.
    if (previewPlaying.exchange (playing) != playing)
        sendChangeMessage();
}

} // namespace vexa
