#include "platform/MessageThreadExclusion.h"

namespace vexa
{

void MessageThreadExclusion::acquire()
{
    if (lock != nullptr)
        return;

    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (manager == nullptr || manager->isThisTheMessageThread() || manager->currentThreadHasLockedMessageManager())
        return;

    lock = std::make_unique<juce::MessageManagerLock>();
}

} // namespace vexa
