#pragma once

#include "ui/sampleview/ControlAttachment.h"
#include "ui/sampleview/PowerAttachment.h"

namespace vexa
{

class AppActions;
class SelectedSampleState;

// The selected sample's sound settings as controls bound to the host
// parameters: gain, fade in, fade out, low-pass and high-pass cutoff knobs
// and the filter switch, with their texts and typed entry, and the rule that
// keeps both fades inside the start-to-end span. Shared by the knob row and
// the effects call-out. Message thread.
class ControlsBase
{
public:
    ControlsBase() = default;
    virtual ~ControlsBase() = default;

    // Binds and configures the six controls, then fits the fades once.
    void setupControls (AppActions* controller);
    // Fits each fade knob's range into the room the other fade leaves between
    // the start and end markers; a knob without room is disabled.
    void constrainFades (const SelectedSampleState& selected);

    // Cutoff positions 0..140 and their frequencies.
    static double cutoffToHertz (double cutoff);
    // Frequencies outside 20 Hz to 22 kHz (nothing typed, a negative number)
    // give the nearer end.
    static double hertzToCutoff (double hertz);
    // A fade typed as a duration, as a fraction of a sample this long; NaN
    // (refused) while the sample has no length.
    static double typedFade (const juce::String& text, double sampleLengthMs);

    ControlAttachment gain;
    ControlAttachment fadeIn;
    ControlAttachment fadeOut;
    ControlAttachment lowPass;
    ControlAttachment highPass;
    PowerAttachment filter;

    static constexpr double noRoom = 1.0e-6;
    static constexpr double gainCentreAngle = 180.0, gainNegativeRange = -24.0, gainPositiveRange = 10.05;

private:
    SelectedSampleState* fadeSample = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ControlsBase)
};

} // namespace vexa
