#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Where a remembered password is kept: the user's secret store, never a
// settings file. Calls may block on the store: keep them off the message
// thread.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    struct Lookup
    {
        bool answered = false; // false: no store answered
        juce::String secret;   // empty when none is kept for the account
    };

    // True when the store kept it.
    virtual bool store (const juce::String& account, const juce::String& secret) = 0;
    virtual Lookup lookup (const juce::String& account) = 0;
    // Forgets every secret of this program; true when the store answered.
    virtual bool clearAll() = 0;
};

} // namespace vexa
