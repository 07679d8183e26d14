/*
 * Binds four cached values to the properties of one ValueTree node, each with the default it reads
 * as while its property is absent. reset() hands the same four to resetToDefaults().
 */
#include "state/AudioFiltersState.h"

namespace vexa
{

AudioFiltersState::AudioFiltersState (juce::ValueTree node, juce::UndoManager* undoManagerToUse)
    : ValueTreeWrapper (std::move (node), undoManagerToUse)
{
    lowPassRes.referTo (state, Ids::lowPassRes, undoManager, defaultResonance);
    lowPassSlope.referTo (state, Ids::lowPassSlope, undoManager, false);
    highPassRes.referTo (state, Ids::highPassRes, undoManager, defaultResonance);
    highPassSlope.referTo (state, Ids::highPassSlope, undoManager, false);
}

void AudioFiltersState::reset()
{
    resetToDefaults (lowPassRes, lowPassSlope, highPassRes, highPassSlope);
}

} // namespace vexa
