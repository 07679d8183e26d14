#pragma once

#include "state/ValueTreeWrapper.h"

namespace vexa
{

// The account part of a saved host project (the USER_ACCOUNT node): the user
// name and the remember-me choice. A password is never written here; one that
// an older state holds is still read. Message thread only.
class UserAccountState : public ValueTreeWrapper
{
public:
    struct Ids
    {
        static inline const juce::Identifier USER_ACCOUNT { "USER_ACCOUNT" };
        static inline const juce::Identifier username { "username" };
        static inline const juce::Identifier password { "password" };
        static inline const juce::Identifier rememberMe { "rememberMe" };
    };

    UserAccountState (juce::ValueTree node, juce::UndoManager* undoManagerToUse);

    juce::CachedValue<juce::String> username;
    juce::CachedValue<juce::String> password;
    juce::CachedValue<bool> rememberMe;

    // Removes the user name, password and remember-me choice.
    void reset();
};

} // namespace vexa
