#include "state/StateUndoManager.h"

namespace vexa
{

StateUndoManager::StateUndoManager()
    : juce::UndoManager (maxUnitsKept, minTransactionsKept)
{
    addChangeListener (this);
}

StateUndoManager::~StateUndoManager()
{
    watched.removeListener (this);
    removeChangeListener (this);
}

void StateUndoManager::watch (const juce::ValueTree& root)
{
    watched.removeListener (this);
    watched = root;
    watched.addListener (this);
}

void StateUndoManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The writes of one turn of the message loop are one step back.
    beginNewTransaction();
}

void StateUndoManager::limitTransaction()
{
    if (getNumActionsInCurrentTransaction() >= maxActionsPerTransaction)
        beginNewTransaction();
}

} // namespace vexa
