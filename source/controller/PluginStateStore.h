#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace vexa
{

class MainLog;
class VexaModel;

// The plug-in state chunk of one instance: the WAVE tree in the framework's
// binary form with the parameter tree as its last child. Hosts save and
// restore on threads of their choosing, so neither operation touches the
// model there or waits for the message thread: saving reads a snapshot of the
// tree that the message thread keeps current, restoring hands the tree over
// to the message thread. The chunk never carries the account's password.
//
// save() and load() may be called on any thread; everything else is for the
// message thread.
class PluginStateStore : private juce::ValueTree::Listener
{
public:
    // Runs on the message thread once the model has taken a restored tree;
    // given that tree (without its parameters).
    using RestoredCallback = std::function<void (const juce::ValueTree& restored)>;

    static inline const juce::Identifier parametersType { "PARAMETERS" };
    static inline const juce::Identifier userAccountType { "USER_ACCOUNT" };
    static inline const juce::Identifier passwordId { "password" };

    PluginStateStore (VexaModel& model, MainLog& log, RestoredCallback onRestored);
    ~PluginStateStore() override;

    void save (juce::MemoryBlock& destination, const juce::ValueTree& parameters);
    // The chunk's parameter tree, or an invalid tree when the chunk is not a
    // whole state tree or holds none.
    juce::ValueTree load (const void* data, int sizeInBytes);

    // Takes a new snapshot of the model's tree now; on the thread that owns the model.
    void refreshSnapshot();
    bool isRestorePending() const noexcept { return pendingRestores.load() > 0; }

private:
    // handedOver: posted by load() from a host thread, which counted it pending.
    void apply (const juce::ValueTree& tree, bool handedOver);
    void logTree (const juce::ValueTree& tree) const;
    static juce::MemoryBlock serialise (const juce::ValueTree& tree);
    juce::ValueTree currentSnapshotTree() const;

    // The snapshot follows each change on the thread that made it, which is
    // the thread that owns the tree at that moment (a small tree: cheap). A
    // node added to the library tree on the message thread is written with
    // the next loop turn instead (see valueTreeChildAdded).
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { refreshSnapshot(); }
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { refreshSnapshot(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { refreshSnapshot(); }

    // One write for the next loop turn, however many additions ask for it.
    void deferRefresh();

    struct Alive;

    VexaModel& model;
    MainLog& log;
    RestoredCallback onRestored;
    juce::ValueTree root;

    juce::CriticalSection snapshotLock;
    juce::MemoryBlock snapshot;   // the WAVE tree, written under snapshotLock
    std::atomic<int> pendingRestores { 0 };
    bool applying = false;        // message thread
    // A write is posted and the snapshot lacks something it will take.
    std::atomic<bool> refreshDeferred { false };
    std::shared_ptr<Alive> alive;

    JUCE_DECLARE_NON_COPYABLE (PluginStateStore)
};

} // namespace vexa
