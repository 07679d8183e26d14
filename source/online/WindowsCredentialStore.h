#pragma once

#include "online/SecretStore.h"

namespace vexa
{

// The user's Windows Credential Manager: generic credentials under this
// program's own target names, encrypted by the system for the user. Any
// thread.
class WindowsCredentialStore : public SecretStore
{
public:
    bool store (const juce::String& account, const juce::String& secret) override;
    Lookup lookup (const juce::String& account) override;
    bool clearAll() override;

    static constexpr const char* targetPrefix = "com.vexa.tonalith.StoreLogin/";
};

} // namespace vexa
