/*
 * Turns six controls into editors for the selected sample: each is bound to a host parameter, and
 * the knobs get conversions between the stored value and what the user reads or types. Gain is a
 * linear factor shown in decibels, fades are fractions of the sample length shown as time, and
 * cutoffs are positions shown in hertz. An edit goes out as a change message of the edited unit.
 * Moving one fade also refits the ranges of both, using the sample state that setupControls keeps.
 */
#include "ui/sampleview/ControlsBase.h"

#include "controller/AppActions.h"
#include "engine/HostParameters.h"
#include "platform/formatSeconds.h"
#include "platform/parseSeconds.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"

#include <cmath>
#include <limits>

namespace vexa
{

double ControlsBase::cutoffToHertz (double cutoff)
{
    return (double) HostParameters::cutoffToHertz ((float) cutoff);
}

double ControlsBase::hertzToCutoff (double hertz)
{
    // Clamped before the logarithm: a typed 0 or negative number is below 20 Hz.
    const auto clamped = std::isnan (hertz) ? (double) HostParameters::minCutoffHz
                                            : juce::jlimit ((double) HostParameters::minCutoffHz, (double) HostParameters::maxCutoffHz, hertz);
    return juce::jlimit (0.0, (double) HostParameters::maxCutoff,
                         (std::log (clamped) - (double) HostParameters::cutoffOffset) / (double) HostParameters::cutoffFactor);
}

double ControlsBase::typedFade (const juce::String& text, double sampleLengthMs)
{
    // Written as a negation so that a NaN length is refused along with zero and negative ones.
    if (! (sampleLengthMs > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    // A parsed 0.5 seconds in a 2000 ms sample gives 0.5 / 2.0 = 0.25.
    return parseSeconds (text) / (sampleLengthMs / 1000.0);
}

void ControlsBase::setupControls (AppActions* controller)
{
    auto* parameters = controller != nullptr ? controller->getParameterState() : nullptr;
    fadeSample = controller != nullptr ? controller->getModel().getSelectedSampleState() : nullptr;

    const auto bind = [parameters] (ControlAttachment& unit, const juce::String& id, const juce::String& name)
    {
        if (parameters != nullptr)
            unit.attach (*parameters, id);
        unit.control.setName (name);
    };
    bind (gain, HostParameters::gain, "Gain");
    bind (fadeIn, HostParameters::fadeIn, "F. In");
    bind (fadeOut, HostParameters::fadeOut, "F. Out");
    bind (lowPass, HostParameters::lowPassCutoff, "LP");
    bind (highPass, HostParameters::highPassCutoff, "HP");
    if (parameters != nullptr)
        filter.attach (*parameters, HostParameters::filtersEnabled);
    filter.button.setButtonText ("Filter");

    auto& g = gain.control;
    // A factor of 1 shows as 0 dB, 2 as about 6.02 dB and 0.5 as about -6.02 dB.
    g.displayTransform = [] (double v)
    { return 20.0 * std::log10 (v); };
    g.editText = [] (double decibels)
    { return juce::String (decibels, 2); };
    // Inverse of the display transform: -20 gives 0.1. Text without a number reads as 0 and so
    // gives a factor of 1.
    g.textToValue = [] (const juce::String& text)
    { return std::pow (10.0, (double) (text.getFloatValue() / 20.0f)); };
    g.setBipolar (gainCentreAngle);
    g.negativeRange = gainNegativeRange;
    g.positiveRange = gainPositiveRange;
    g.onValueChange = [this]
    { gain.sendChangeMessage(); };

    for (auto* unit : { &fadeIn, &fadeOut })
    {
        // Read at each call, not once here, so the texts follow a later change of the sample
        // length.
        const auto lengthMs = [this]
        { return fadeSample != nullptr ? (double) fadeSample->sampleLength.get() : 0.0; };
        auto& c = unit->control;
        c.textFromValueFunction = [lengthMs] (double v)
        { return formatSeconds (v * lengthMs() / 1000.0); };
        c.editText = c.textFromValueFunction;
        c.textToValue = [lengthMs] (const juce::String& text)
        { return typedFade (text, lengthMs()); };
        c.onValueChange = [this, unit]
        {
            unit->sendChangeMessage();
            if (fadeSample != nullptr)
                constrainFades (*fadeSample);
        };
    }

    const auto filtersOn = filter.button.getToggleState();
    for (auto* unit : { &lowPass, &highPass })
    {
        auto& c = unit->control;
        c.editText = [] (double cutoff)
        { return juce::String (cutoffToHertz (cutoff), 1); };
        c.textToValue = [] (const juce::String& text)
        { return hertzToCutoff (text.getDoubleValue()); };
        c.onValueChange = [unit]
        { unit->sendChangeMessage(); };
        c.setEnabled (filtersOn);
    }
    lowPass.control.setFillToEnd (true);

    filter.button.onClick = [this]
    { filter.sendChangeMessage(); };

    if (fadeSample != nullptr)
        constrainFades (*fadeSample);
}

// Markers and fades share one scale. With start 0.2, end 0.8 and a fade out of 0.1, fade in may
// reach 0.5; if it then stands at 0.15, fade out may reach 0.45.
void ControlsBase::constrainFades (const SelectedSampleState& selected)
{
    const auto span = (double) selected.endPoint.get() - (double) selected.startPoint.get();

    // The markers are single-precision: a room below their rounding is none.
    const auto roomForFadeIn = span - fadeOut.control.getValue();
    fadeIn.control.setEnabled (roomForFadeIn > noRoom);
    // Skipped without room, since a slider range needs an end above its start; the disabled knob
    // keeps its previous range.
    if (roomForFadeIn > noRoom)
        fadeIn.control.setRange (0.0, roomForFadeIn, 0.0);

    // Fade in is read only now because the new range may have pulled its value down.
    const auto roomForFadeOut = span - fadeIn.control.getValue();
    fadeOut.control.setEnabled (roomForFadeOut > noRoom);
    if (roomForFadeOut > noRoom)
        fadeOut.control.setRange (0.0, roomForFadeOut, 0.0);
}

} // namespace vexa
