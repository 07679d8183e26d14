#include "controller/PluginStateStore.h"

#include "platform/MainLog.h"
#include "state/LibraryTreeState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"

#include <mutex>

namespace vexa
{

// Lets a call posted to the message thread (a restore handed over, a deferred
// write) find out whether its store still exists.
// Some plug-in formats run their message thread beside the host's: the store
// may go on the host's thread while a hand-over runs there, so the two meet
// under this lock.
struct PluginStateStore::Alive
{
    std::mutex lock;
    PluginStateStore* store;
};

namespace
{
    // The message thread, or a host thread that holds the message-manager
    // lock already (plug-in wrappers take it around host calls): either may
    // touch the model now. The lock is never taken here.
    bool mayTouchTheModel()
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager != nullptr
               && (manager->isThisTheMessageThread() || manager->currentThreadHasLockedMessageManager());
    }

    // True when the model will hold a restored tree byte for byte as it is:
    // a version it keeps (this one or newer, as a whole number), an empty help
    // text, its nodes in the order it keeps them (the live state's) ahead of
    // any it doesn't know, and the selection marked as state only. The model
    // rebuilds anything else (a missing or renamed node, an older or missing
    // version), so a save would then give other bytes than the chunk.
    bool takenAsItIs (const juce::ValueTree& restored, const juce::ValueTree& live)
    {
        const auto& version = restored.getProperty (VexaModel::Ids::version);
        const auto& help = restored.getProperty (VexaModel::Ids::helpText);

        if (! restored.hasType (VexaModel::Ids::WAVE) || ! version.isInt() || (int) version < VexaModel::currentVersion
            || ! help.isString() || help.toString().isNotEmpty())
            return false;

        int wrapped = 0;

        for (const auto& node : live)
        {
            if (! VexaModel::isWrappedNodeType (node.getType()))
                continue;

            if (wrapped >= restored.getNumChildren() || restored.getChild (wrapped).getType() != node.getType())
                return false;

            ++wrapped;
        }

        for (int i = wrapped; i < restored.getNumChildren(); ++i)
            if (VexaModel::isWrappedNodeType (restored.getChild (i).getType()))
                return false;

        // The one node property the model sets on every restore.
        const auto& stateOnly = SelectedSampleState::Ids::isStateOnly;
        const auto restoredSelection = restored.getChildWithName (SelectedSampleState::Ids::SELECTED_SAMPLE);
        const auto liveSelection = live.getChildWithName (SelectedSampleState::Ids::SELECTED_SAMPLE);

        return restoredSelection.hasProperty (stateOnly) == liveSelection.hasProperty (stateOnly)
               && restoredSelection.getProperty (stateOnly).equalsWithSameType (liveSelection.getProperty (stateOnly));
    }
}

PluginStateStore::PluginStateStore (VexaModel& modelToUse, MainLog& logToUse, RestoredCallback restoredCallback)
    : model (modelToUse),
      log (logToUse),
      onRestored (std::move (restoredCallback)),
      root (model.getStateTree()),
      alive (std::make_shared<Alive>())
{
    alive->store = this;
    root.addListener (this);
    refreshSnapshot();
}

PluginStateStore::~PluginStateStore()
{
    {
        const std::lock_guard<std::mutex> sl (alive->lock);
        alive->store = nullptr;
    }

    alive.reset();
    root.removeListener (this);
}

//==============================================================================
juce::MemoryBlock PluginStateStore::serialise (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

juce::ValueTree PluginStateStore::currentSnapshotTree() const
{
    juce::MemoryBlock taken;
    {
        const juce::ScopedLock sl (snapshotLock);
        taken = snapshot;
    }

    return taken.getSize() > 0 ? juce::ValueTree::readFromData (taken.getData(), taken.getSize()) : juce::ValueTree();
}

void PluginStateStore::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // The libraries page adds a closed folder node for each library it shows
    // the first time; a whole-state write for each would cost more than the
    // page. A save on the message thread writes first, so none is missed.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (parent.hasType (LibraryTreeState::Ids::LIBRARY_TREE) && manager != nullptr && manager->isThisTheMessageThread())
        deferRefresh();
    else
        refreshSnapshot();
}

void PluginStateStore::deferRefresh()
{
    if (refreshDeferred.exchange (true))
        return;

    // The store may go on a host thread while the message thread runs this:
    // the two meet under the lock, as a restore handed over does.
    const auto posted = juce::MessageManager::callAsync ([weak = std::weak_ptr<Alive> (alive)]
    {
        if (auto handle = weak.lock())
        {
            const std::lock_guard<std::mutex> sl (handle->lock);

            if (auto* store = handle->store; store != nullptr && store->refreshDeferred.exchange (false))
                store->refreshSnapshot();
        }
    });

    if (! posted)
    {
        refreshDeferred = false;
        refreshSnapshot();
    }
}

void PluginStateStore::refreshSnapshot()
{
    // A restored tree that the model has not taken yet is the newer state.
    if (applying || isRestorePending())
        return;

    // This write takes whatever a posted one would have.
    refreshDeferred = false;
    auto block = serialise (root);

    // Checked again under the lock: a host thread may have handed over a
    // restore (and stored its tree) since, and that must not be overwritten.
    const juce::ScopedLock sl (snapshotLock);

    if (! isRestorePending())
        snapshot.swapWith (block);
}

//==============================================================================
void PluginStateStore::save (juce::MemoryBlock& destination, const juce::ValueTree& parameters)
{
    log.log ("AppActions:: Saving state tree");

    if (mayTouchTheModel())
        refreshSnapshot();

    // A private tree read from the snapshot: nothing here is shared with the model.
    auto copy = currentSnapshotTree();

    if (! copy.isValid())
        copy = juce::ValueTree (VexaModel::Ids::WAVE);

    for (auto old = copy.getChildWithName (parametersType); old.isValid(); old = copy.getChildWithName (parametersType))
        copy.removeChild (old, nullptr);

    auto account = copy.getChildWithName (userAccountType);

    if (account.isValid())
        account.removeProperty (passwordId, nullptr);

    copy.appendChild (parameters.createCopy(), nullptr);

    log.log ("AppActions:: Writing state " + copy.getProperty (VexaModel::Ids::version).toString());

    // Hosts may hand over the block of an earlier save: the chunk replaces
    // its content, or a restore would read the older tree at its head.
    juce::MemoryOutputStream stream (destination, false);
    copy.writeToStream (stream);
    stream.flush();
}

juce::ValueTree PluginStateStore::load (const void* data, int sizeInBytes)
{
    log.log ("AppActions::Load State. Size in bytes : " + juce::String (sizeInBytes));

    auto tree = sizeInBytes > 0 ? VexaModel::readStateTree (data, (size_t) sizeInBytes) : juce::ValueTree();

    if (! tree.isValid() || ! tree.hasType (VexaModel::Ids::WAVE))
    {
        log.log ("AppActions:: Value tree from loadState is not valid");
        tree = {};
    }
    else
    {
        logTree (tree);
    }

    juce::ValueTree parameters;

    if (tree.isValid())
    {
        parameters = tree.getChildWithName (parametersType);

        // Only the last one would be kept by a later save anyway.
        for (auto old = tree.getChildWithName (parametersType); old.isValid(); old = tree.getChildWithName (parametersType))
            tree.removeChild (old, nullptr);

        // A password in a chunk (an older version wrote one) goes no further.
        auto account = tree.getChildWithName (userAccountType);

        if (account.hasProperty (passwordId))
        {
            account.removeProperty (passwordId, nullptr);
            log.log ("AppActions:: A password in the restored state was dropped");
        }
    }

    if (mayTouchTheModel())
    {
        apply (tree, false);
        return parameters;
    }

    // The model belongs to the message thread: hand the tree over. A save in
    // between returns the restored tree when the model will hold it as it is;
    // otherwise the state before it, since a host compares what it gets back
    // with what it stored and restores whatever it got.
    {
        auto block = tree.isValid() && takenAsItIs (tree, currentSnapshotTree()) ? serialise (tree) : juce::MemoryBlock();

        // Counted pending and stored in one step, so that a hand-over ending
        // on the message thread meanwhile cannot put the older state back.
        const juce::ScopedLock sl (snapshotLock);
        ++pendingRestores;

        if (block.getSize() > 0)
            snapshot.swapWith (block);
    }

    juce::MessageManager::callAsync ([weak = std::weak_ptr<Alive> (alive), tree]
    {
        if (auto handle = weak.lock())
        {
            const std::lock_guard<std::mutex> sl (handle->lock);

            if (auto* store = handle->store)
                store->apply (tree, true);
        }
    });

    return parameters;
}

void PluginStateStore::apply (const juce::ValueTree& tree, bool handedOver)
{
    {
        // The snapshot skips the steps in between: a host thread saving
        // meanwhile gets the state before or after, never half of it.
        const juce::ScopedValueSetter<bool> inRestore (applying, true);

        if (tree.isValid())
        {
            model.setStateTree (tree);
        }
        else
        {
            // The live state is what gets brought up to date; an instance without one gets a fresh one.
            if (! model.hasVersion())
                model.createFreshState();

            model.createOrUpdateState (0);
        }
    }

    if (handedOver)
        --pendingRestores;

    refreshSnapshot();

    if (onRestored != nullptr)
        onRestored (tree);
}

void PluginStateStore::logTree (const juce::ValueTree& tree) const
{
    for (const auto& child : tree)
    {
        log.log ("AppActions:: V. Type : " + child.getType().toString() + " . Children "
                 + juce::String (child.getNumChildren()) + " . Props " + juce::String (child.getNumProperties()));

        // The account node's values (user name, password) stay out of the log.
        const auto hidden = child.hasType (userAccountType);

        for (int i = 0; i < child.getNumProperties(); ++i)
        {
            const auto name = child.getPropertyName (i);
            const auto& value = child.getProperty (name);

            if (hidden || name == passwordId)
            {
                log.log ("AppActions:: Prop " + name.toString() + " -> ");
            }
            else if (const auto* array = value.getArray())
            {
                log.log ("AppActions:: Prop is Array " + name.toString() + " -> " + juce::String (array->size()));

                for (int e = 0; e < array->size(); ++e)
                    log.log ("AppActions:: " + juce::String (e) + " -> " + (*array)[e].toString());
            }
            else
            {
                log.log ("AppActions:: Prop " + name.toString() + " -> " + value.toString());
            }
        }
    }
}

} // namespace vexa
