#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace vexa
{

// The undo manager every write to an instance's state tree goes through.
// Writes arrive all session long (help text on every hover, search text,
// selection, layout), and the framework never trims the transaction being
// written, so nothing here waits for a caller to begin one: a transaction ends
// when the message loop turns (the manager's own change message) or when it
// holds maxActionsPerTransaction actions, and only a few are kept. Message
// thread only.
class StateUndoManager : public juce::UndoManager,
                         private juce::ChangeListener,
                         private juce::ValueTree::Listener
{
public:
    // About a hundred property writes, but never fewer than a few gestures.
    static constexpr int maxUnitsKept = 16384;
    static constexpr int minTransactionsKept = 8;
    // A burst within one turn of the message loop (a reset, a restore) is cut
    // into transactions of this many actions.
    static constexpr int maxActionsPerTransaction = 256;

    StateUndoManager();
    ~StateUndoManager() override;

    // Counts the writes to this tree and its children against the current
    // transaction; once per tree.
    void watch (const juce::ValueTree& root);

    // The transactions that could be undone now.
    int getNumTransactionsKept() const { return getUndoDescriptions().size(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { limitTransaction(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { limitTransaction(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { limitTransaction(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { limitTransaction(); }

    // Called while a write is performed, before it joins the current transaction.
    void limitTransaction();

    juce::ValueTree watched;

    JUCE_DECLARE_NON_COPYABLE (StateUndoManager)
};

} // namespace vexa
