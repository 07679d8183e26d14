/*
 * Supplies the shared scrubbable field with its range, its text format and two callbacks: one
 * reads the transposition from the sampler state, the other sends an edit to the sampler actions.
 * The value lives in the sampler state, so a change made elsewhere is picked up the next time the
 * field asks for it.
 */
#include "ui/sampleview/TransposeScrub.h"

#include "controller/AppActions.h"
#include "controller/SamplerActions.h"
#include "engine/HostParameters.h"
#include "state/SamplerState.h"
#include "state/VexaModel.h"

#include <cmath>

namespace vexa
{

juce::String TransposeScrub::toText (float semitones)
{
    // Halves round away from zero; adding 0 turns -0 into 0.
    const auto rounded = std::round ((double) semitones * 100.0) / 100.0 + 0.0;
    // 0.125 becomes 13 hundredths and reads "+0:13"; -0.001 rounds to zero and reads "0:00",
    // without a sign.
    auto text = juce::String (rounded, 2).replaceCharacter ('.', ':');

    if (text.length() < 3 || text[text.length() - 3] != ':')
        text << "0";

    return rounded > 0.0 ? "+" + text : text;
}

void TransposeScrub::init()
{
    setTooltip (TRANS ("Transpose by semitones:cents"));
    setHelpText (TRANS ("Global Transpose"),
                 TRANS ("Choose the semitones:cents amount to transpose.  This control is separate to the target key "
                        "control.  Hold shift to transpose by whole semitones.  Alt + Click resets to zero."));
    minimum = -HostParameters::maxTranspose;
    maximum = HostParameters::maxTranspose;
    defaultValue = 0.0f;
    resetToDefaultEnabled = true;
    wheelStep = 1.0f;

    getValue = [this]
    {
        const auto* sampler = actions != nullptr ? actions->getModel().getSamplerState() : nullptr;
        return sampler != nullptr ? sampler->transposeAmount.get() : 0.0f;
    };
    valueChanged = [this] (float value)
    {
        if (actions != nullptr)
            actions->getSamplerActions().setTranspose (value, true);
    };
    valueToText = [] (float value)
    { return toText (value); };

    // Called last, so the base class starts with the range and the callbacks already in place.
    ScrubbableInput::init();
}

} // namespace vexa
