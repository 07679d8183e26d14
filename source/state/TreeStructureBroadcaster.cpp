/*
 * Collects change requests into one pending update and later walks the listener array on the
 * message thread. sendTreeStructureChangeMessage only marks the update as pending;
 * handleAsyncUpdate then hands over to callListeners.
 */
#include "state/TreeStructureBroadcaster.h"

namespace vexa
{

TreeStructureBroadcaster::TreeStructureBroadcaster() = default;

TreeStructureBroadcaster::~TreeStructureBroadcaster()
{
    // A notice still queued here would otherwise call into a destroyed owner.
    callback.cancelPendingUpdate();
}

void TreeStructureBroadcaster::addListener (TreeStructureListener* listener)
{
    // Adding a listener twice keeps one entry, so one removal is enough.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void TreeStructureBroadcaster::removeListener (TreeStructureListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void TreeStructureBroadcaster::sendTreeStructureChangeMessage()
{
    callback.triggerAsyncUpdate();
}

void TreeStructureBroadcaster::TreeStructureBroadcasterCallback::handleAsyncUpdate()
{
    owner.callListeners();
}

void TreeStructureBroadcaster::callListeners()
{
    // Last to first, re-clamped each step, so a listener may remove itself.
    for (int i = listeners.size(); --i >= 0;)
    {
        // With three listeners, if the one at 2 removes itself and another, i becomes 1 and is
        // clamped to 0. An emptied list gives -1 and ends the loop.
        i = juce::jmin (i, listeners.size() - 1);

        if (i < 0)
            break;

        if (auto* listener = listeners.getUnchecked (i))
            listener->treeStructureChanged();
    }
}

} // namespace vexa
