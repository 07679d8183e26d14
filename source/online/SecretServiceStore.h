#pragma once

#include "online/SecretStore.h"

namespace vexa
{

// The freedesktop Secret Service (GNOME Keyring, KWallet) on the session bus,
// through libsecret. Without a session bus it answers nothing and never
// starts one. Any thread.
class SecretServiceStore : public SecretStore
{
public:
    bool store (const juce::String& account, const juce::String& secret) override;
    Lookup lookup (const juce::String& account) override;
    bool clearAll() override;

    static constexpr const char* schemaName = "com.vexa.tonalith.StoreLogin";
    static constexpr const char* label = "Vexa Tonalith store login";

private:
    static bool hasSessionBus();
};

} // namespace vexa
