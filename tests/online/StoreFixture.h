/*
 * Gives store tests a secret store kept in a map and a fixture that owns a local server, with two
 * environment variables pointing the store's addresses at it. The login and product helpers start
 * a request on an account, run the message loop until completion is signalled or 20 seconds pass,
 * then return the account's result code.
 */
#pragma once

#include "online/StoreAccount.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StoreTestServer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace vexa::test
{

// A secret store in memory, for tests that are not about the real one.
class MemorySecretStore : public SecretStore
{
public:
    explicit MemorySecretStore (bool answersToUse = true)
        : answers (answersToUse)
    {
    }

    bool store (const juce::String& account, const juce::String& secret) override
    {
        const std::lock_guard<std::mutex> sl (lock);
        if (answers)
            secrets[account] = secret;
        return answers;
    }

    Lookup lookup (const juce::String& account) override
    {
        const std::lock_guard<std::mutex> sl (lock);
        // The count check comes first because operator[] would insert an empty entry for an
        // unknown account. With answers false the secret is empty whatever the map holds.
        return { answers, answers && secrets.count (account) > 0 ? secrets[account] : juce::String() };
    }

    bool clearAll() override
    {
        const std::lock_guard<std::mutex> sl (lock);
        secrets.clear();
        return answers;
    }

    std::mutex lock;
    std::map<juce::String, juce::String> secrets;
    const bool answers;
};

// The store's web services on a local server, with the addresses pointed at
// it for the test's life.
class StoreFixture : public ::testing::Test
{
protected:
    static std::string loginReply (const std::string& token, const std::string& timeout)
    {
        // The timeout goes in without quotes, so the caller picks its JSON type: 3600 becomes a
        // number, "\"3600\"" a string.
        return "{\"success\": true, \"response\": {\"loginToken\": \"" + token + "\", \"loginTokenTimeout\": " + timeout + "}}";
    }

    int login (StoreAccount& account, const juce::String& email = "user@example.com", const juce::String& password = "pw")
    {
        std::atomic<bool> done { false };
        EXPECT_TRUE (account.requestLogin (StoreAccount::getLoginUrl(), StoreAccount::makeLoginBody (email, password),
                                           [&done]
                                           { done = true; }));
        EXPECT_TRUE (runMessageLoopUntil ([&done]
                                          { return done.load(); },
                                          20000));
        return account.getLoginResult();
    }

    struct ReplyArrival : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { arrived = true; }
        bool arrived = false;
    };

    int fetchProducts (StoreAccount& account)
    {
        ReplyArrival arrival;
        // Registered before the request so that no notice is missed, and removed again before
        // arrival goes out of scope.
        account.addRequestListener (&arrival);
        account.requestProducts();
        EXPECT_TRUE (runMessageLoopUntil ([&arrival]
                                          { return arrival.arrived; },
                                          20000));
        account.removeRequestListener (&arrival);
        return account.parseProductsResponse();
    }

    StoreTestServer server;
    // Declared after server because members are built in order and baseUrl() needs a built server.
    // Destruction runs the other way, so both variables go before it.
    ScopedEnvironmentVariable storeHost { "VEXA_STORE_HOST", server.baseUrl() };
    ScopedEnvironmentVariable storeApiHost { "VEXA_STORE_API_HOST", server.baseUrl() };
};

} // namespace vexa::test
