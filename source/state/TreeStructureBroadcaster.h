#pragma once

#include "state/TreeStructureListener.h"

#include <juce_events/juce_events.h>

namespace vexa
{

// Tells its listeners, asynchronously and once per burst of requests, that the
// tag tree's structure changed. Listeners are added and removed on the message
// thread; a notice may be requested from any thread.
class TreeStructureBroadcaster
{
public:
    TreeStructureBroadcaster();
    virtual ~TreeStructureBroadcaster();

    void addListener (TreeStructureListener* listener);
    void removeListener (TreeStructureListener* listener);
    int getNumListeners() const noexcept { return listeners.size(); }

    void sendTreeStructureChangeMessage();

private:
    class TreeStructureBroadcasterCallback : public juce::AsyncUpdater
    {
    public:
        explicit TreeStructureBroadcasterCallback (TreeStructureBroadcaster& ownerToNotify) : owner (ownerToNotify) {}
        void handleAsyncUpdate() override;

    private:
        TreeStructureBroadcaster& owner;
    };

    void callListeners();

    juce::Array<TreeStructureListener*> listeners;
    TreeStructureBroadcasterCallback callback { *this };

    JUCE_DECLARE_NON_COPYABLE (TreeStructureBroadcaster)
};

} // namespace vexa
