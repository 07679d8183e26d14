#include "platform/DeviceIdentity.h"

namespace vexa
{

juce::String getDeviceIdentity()
{
    // No child processes here: the framework asks the system directly.
    return juce::SystemStats::getUniqueDeviceID();
}

} // namespace vexa
