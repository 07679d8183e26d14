/*
 * Sets up a scrub field for the normalisation level by filling in its range, default, wheel step
 * and callbacks. The field keeps no level of its own here: it reads from the sampler state and
 * writes through the sampler actions.
 */
#include "ui/sampleview/LevelScrub.h"

#include "controller/AppActions.h"
#include "controller/SamplerActions.h"
#include "state/SamplerState.h"
#include "state/VexaModel.h"

namespace vexa
{

void LevelScrub::init()
{
    setTooltip (TRANS ("Normalization level"));
    setHelpText (TRANS ("Normalization Level"),
                 TRANS ("Set the level to which all samples will be normalized for playback.  Filters may add "
                        "additional gain."));
    minimum = lowestLevel;
    maximum = highestLevel;
    defaultValue = SamplerState::defaultNormaliseLevel;
    resetToDefaultEnabled = true;
    wheelStep = levelWheelStep;

    getValue = [this]
    {
        const auto* sampler = actions != nullptr ? actions->getModel().getSamplerState() : nullptr;
        return sampler != nullptr ? sampler->normaliseLevel.get() : SamplerState::defaultNormaliseLevel;
    };
    valueChanged = [this] (float value)
    {
        // Through the sampler actions, so the sounding preview follows too.
        if (actions != nullptr)
            actions->getSamplerActions().setNormaliseLevel (value);
    };
    // Adding 0.0f turns a negative zero into a plain zero, so the top of the range reads "0.00dB"
    // and not "-0.00dB".
    valueToText = [] (float value)
    { return juce::String (value + 0.0f, 2) + "dB"; };

    // Called last, so the base class starts with the range and callbacks in place.
    ScrubbableInput::init();
}

} // namespace vexa
