/*
 * Binds the stretch settings to properties of a value tree node and translates presets into Rubber
 * Band options. setPreset() picks one of the apply methods, which write the option values through
 * applyOptions(); nextPreset() and previousPreset() go through setPreset() too. getOptions() later
 * combines whatever values are stored, whether or not a preset wrote them.
 */
#include "state/TimestretcherState.h"

#include <rubberband/RubberBandStretcher.h>

namespace vexa
{

using Stretcher = RubberBand::RubberBandStretcher;

TimestretcherState::TimestretcherState (juce::ValueTree node, juce::UndoManager* undoManagerToUse)
    : ValueTreeWrapper (std::move (node), undoManagerToUse)
{
    // Rubber Band gives the default choice of each of these option groups the value 0, so an empty
    // node already matches the Normal preset.
    stretchPhase.referTo (state, Ids::stretchPhase, undoManager, 0);
    stretchFormant.referTo (state, Ids::stretchFormant, undoManager, 0);
    stretchTransient.referTo (state, Ids::stretchTransient, undoManager, 0);
    stretchDetector.referTo (state, Ids::stretchDetector, undoManager, 0);
    stretchPitch.referTo (state, Ids::stretchPitch, undoManager, 0);
    stretchPreset.referTo (state, Ids::stretchPreset, undoManager, normalPreset);
    stretchEnabled.referTo (state, Ids::stretchEnabled, undoManager, true);
}

// The default of stretchEnabled is true, so this also switches stretching back on.
void TimestretcherState::refresh()
{
    resetToDefaults (stretchPhase, stretchFormant, stretchTransient, stretchDetector, stretchPitch, stretchPreset,
                     stretchEnabled);
    reread (stretchPhase, stretchFormant, stretchTransient, stretchDetector, stretchPitch, stretchPreset,
            stretchEnabled);
    sendChangeMessage();
}

void TimestretcherState::setPreset (int preset)
{
    if (! stretchEnabled.get())
        return;

    switch (preset)
    {
        case drumsPreset: applyDrumsOptions(); break;
        case smoothPreset: applySmoothOptions(); break;
        default: applyNormalOptions(); break;
    }

    // The number is stored as given, even an unknown one: 7 writes Normal's values but getPreset()
    // then returns 7.
    stretchPreset = preset;
}

// Five plain ints, so the compiler won't notice a swapped pair: callers must keep this order, with
// the transient option last.
void TimestretcherState::applyOptions (int phase, int formant, int detector, int pitch, int transient)
{
    stretchPhase = phase;
    stretchFormant = formant;
    stretchDetector = detector;
    stretchPitch = pitch;
    stretchTransient = transient;
}

void TimestretcherState::applyNormalOptions()
{
    applyOptions (Stretcher::OptionPhaseLaminar, Stretcher::OptionFormantShifted, Stretcher::OptionDetectorCompound,
                  Stretcher::OptionPitchHighSpeed, Stretcher::OptionTransientsCrisp);
}

// Differs from Normal in the phase and detector options.
void TimestretcherState::applyDrumsOptions()
{
    applyOptions (Stretcher::OptionPhaseIndependent, Stretcher::OptionFormantShifted,
                  Stretcher::OptionDetectorPercussive, Stretcher::OptionPitchHighSpeed,
                  Stretcher::OptionTransientsCrisp);
}

// Keeps only the phase option of Normal.
void TimestretcherState::applySmoothOptions()
{
    applyOptions (Stretcher::OptionPhaseLaminar, Stretcher::OptionFormantPreserved, Stretcher::OptionDetectorSoft,
                  Stretcher::OptionPitchHighConsistency, Stretcher::OptionTransientsSmooth);
}

// Cycles 0, 1, 2 and back to 0. While stretching is off, setPreset() ignores the step.
void TimestretcherState::nextPreset()
{
    const auto current = stretchPreset.get();
    setPreset (current >= smoothPreset ? normalPreset : current + 1);
}

void TimestretcherState::previousPreset()
{
    const auto current = stretchPreset.get();
    setPreset (current <= normalPreset ? smoothPreset : current - 1);
}

int TimestretcherState::getPreset() const
{
    return stretchPreset.get();
}

// Each option group has bits of its own, so the values can be joined with OR. The real-time flag
// is added here and isn't stored.
int TimestretcherState::getOptions() const
{
    return stretchPitch.get() | stretchDetector.get() | stretchTransient.get() | stretchFormant.get()
           | stretchPhase.get() | Stretcher::OptionProcessRealTime;
}

} // namespace vexa
