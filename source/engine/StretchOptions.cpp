/*
 * Copies the five stretch settings held by the state, one by one and unchanged, into a plain
 * struct that keeps no reference to the state.
 */
#include "engine/StretchOptions.h"

#include "state/TimestretcherState.h"

namespace vexa
{

StretchOptions StretchOptions::fromState (const TimestretcherState& state)
{
    StretchOptions options;
    options.transients = state.stretchTransient.get();
    options.detector = state.stretchDetector.get();
    options.pitch = state.stretchPitch.get();
    options.phase = state.stretchPhase.get();
    options.formant = state.stretchFormant.get();
    return options;
}

} // namespace vexa
