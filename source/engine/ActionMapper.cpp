#include "engine/ActionMapper.h"

#include "engine/HostParameters.h"
#include "engine/ProcessorController.h"

namespace vexa
{

void ActionMapper::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The parameter state calls only on a change, so each switch to on acts once.
    if (newValue != 1.0f)
        return;

    if (parameterID == HostParameters::random)
        pendingRandom.fetch_add (1);
    else if (parameterID == HostParameters::randomBack)
        pendingRandomBack.fetch_add (1);
}

bool ActionMapper::dispatchPending()
{
    const auto randoms = pendingRandom.exchange (0);
    const auto backs = pendingRandomBack.exchange (0);

    if (controller == nullptr)
        return false;

    for (int i = 0; i < randoms; ++i)
        controller->selectRandomSample();

    for (int i = 0; i < backs; ++i)
        controller->selectPreviousRandomSample();

    return randoms + backs > 0;
}

} // namespace vexa
