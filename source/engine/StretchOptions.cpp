#include "engine/StretchOptions.h"

#include "state/TimestretcherState.h"

#include <rubberband/RubberBandStretcher.h>

namespace vexa
{

using Stretcher = RubberBand::RubberBandStretcher;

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

StretchOptions StretchOptions::forPreset (int preset)
{
    StretchOptions options;

    switch (preset)
    {
        case 1:
            options.phase = Stretcher::OptionPhaseIndependent;
            options.detector = Stretcher::OptionDetectorPercussive;
            break;
        case 2:
            options.formant = Stretcher::OptionFormantPreserved;
            options.detector = Stretcher::OptionDetectorSoft;
            options.pitch = Stretcher::OptionPitchHighConsistency;
            options.transients = Stretcher::OptionTransientsSmooth;
            break;
        default:
            break;
    }

    return options;
}

} // namespace vexa
