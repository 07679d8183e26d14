/*
 * Stores, finds and clears passwords through libsecret's blocking calls, each made only when the
 * environment names a session bus. Items carry a fixed service value and the account name, so a
 * lookup matches one account while clearing matches on the service alone. Errors are freed and
 * reduced to a bool.
 */
#include "online/SecretServiceStore.h"

#include <libsecret/secret.h>

namespace vexa
{

namespace
{
    constexpr const char* serviceAttribute = "service";
    constexpr const char* userAttribute = "user";
    constexpr const char* serviceValue = "store";

    const SecretSchema* schema()
    {
        // Static, so the returned pointer stays valid for the whole run. The null name ends the
        // attribute list.
        static const SecretSchema s = {
            SecretServiceStore::schemaName,
            SECRET_SCHEMA_NONE,
            {
                { serviceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING },
                { userAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING },
                { nullptr, SecretSchemaAttributeType (0) },
            },
            0,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr
        };
        return &s;
    }

    // True when there was no error; the error is freed.
    bool succeeded (GError* error)
    {
        if (error == nullptr)
            return true;

        g_error_free (error);
        return false;
    }
}

bool SecretServiceStore::hasSessionBus()
{
    return juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isNotEmpty();
}

bool SecretServiceStore::store (const juce::String& account, const juce::String& secret)
{
    if (! hasSessionBus())
        return false;

    GError* error = nullptr;
    const auto stored = secret_password_store_sync (schema(), SECRET_COLLECTION_DEFAULT, label, secret.toRawUTF8(),
                                                    nullptr, &error,
                                                    serviceAttribute, serviceValue,
                                                    userAttribute, account.toRawUTF8(),
                                                    nullptr);
    // succeeded comes first so that the error is freed whatever stored says.
    return succeeded (error) && stored;
}

SecretStore::Lookup SecretServiceStore::lookup (const juce::String& account)
{
    Lookup result;

    if (! hasSessionBus())
        return result;

    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync (schema(), nullptr, &error,
                                                serviceAttribute, serviceValue,
                                                userAttribute, account.toRawUTF8(),
                                                nullptr);
    // Null without an error is still an answer: the store was reached and holds nothing for this
    // account, so secret stays empty.
    result.answered = succeeded (error);

    if (found != nullptr)
    {
        result.secret = juce::String::fromUTF8 (found);
        // The caller owns the returned text; this call also wipes it before freeing.
        secret_password_free (found);
    }

    return result;
}

bool SecretServiceStore::clearAll()
{
    if (! hasSessionBus())
        return false;

    GError* error = nullptr;
    // The returned bool is not used: it is also false when there was nothing to remove, which
    // counts as success here.
    secret_password_clear_sync (schema(), nullptr, &error, serviceAttribute, serviceValue, nullptr);
    return succeeded (error);
}

} // namespace vexa
