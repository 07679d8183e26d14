/*
 * Binds three account properties of one node to cached values, so that an absent property reads as
 * its default: empty, empty and true.
 */
#include "state/UserAccountState.h"

namespace vexa
{

UserAccountState::UserAccountState (juce::ValueTree node, juce::UndoManager* undoManagerToUse)
    : ValueTreeWrapper (std::move (node), undoManagerToUse)
{
    username.referTo (state, Ids::username, undoManager, juce::String());
    password.referTo (state, Ids::password, undoManager, juce::String());
    rememberMe.referTo (state, Ids::rememberMe, undoManager, true);
}

void UserAccountState::reset()
{
    // Afterwards rememberMe reads true, not false, because that is its default.
    resetToDefaults (username, password, rememberMe);
}

} // namespace vexa
