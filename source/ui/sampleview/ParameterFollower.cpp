/*
 * Collapses a burst of parameter changes into one call of `apply` with the last value. The
 * listener fills a value and a flag, and `deliver` empties them from the timer or when called
 * directly.
 */
#include "ui/sampleview/ParameterFollower.h"

namespace vexa
{

ParameterFollower::ParameterFollower (std::function<void (float)> applyToUse, int interval)
    : apply (std::move (applyToUse)),
      intervalMs (interval)
{
}

ParameterFollower::~ParameterFollower()
{
    detach();
}

void ParameterFollower::attach (juce::AudioProcessorValueTreeState* state, const juce::String& id)
{
    if (parameters != nullptr || state == nullptr || state->getParameter (id) == nullptr)
        return;

    parameters = state;
    parameterId = id;
    parameters->addParameterListener (parameterId, this);
    startTimer (intervalMs);
}

void ParameterFollower::detach()
{
    stopTimer();

    if (parameters != nullptr)
        parameters->removeParameterListener (parameterId, this);

    parameters = nullptr;
}

void ParameterFollower::parameterChanged (const juce::String&, float newValue)
{
    latest.store (newValue, std::memory_order_relaxed);
    // Set after the value: the release pairs with the acquire in `deliver`, so a raised flag
    // guarantees the value behind it is visible.
    pending.store (true, std::memory_order_release);
}

void ParameterFollower::deliver()
{
    if (pending.exchange (false, std::memory_order_acq_rel))
        apply (latest.load (std::memory_order_relaxed));
}

} // namespace vexa
