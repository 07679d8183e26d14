#pragma once

#include "state/Product.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace vexa
{

// The process-wide store account: who is known, whether a login holds and
// until when, the remember-me choice and the packs the account bought. Held
// through juce::SharedResourcePointer; views listen to its change messages.
// The store exchanges that fill it live with the online services. Any thread;
// every member is guarded by the account lock, which is re-entrant and taken
// before any request's own lock.
class SharedUserAccountState : public juce::ChangeBroadcaster
{
public:
    using ProductPtr = std::shared_ptr<Product>;

    SharedUserAccountState() = default;
    ~SharedUserAccountState() override = default;

    // A login succeeded and its token has not expired.
    bool isLoggedIn() const;

    std::vector<ProductPtr> getProducts() const;
    bool hasProducts() const;
    void clearProducts();
    void setProducts (std::vector<ProductPtr> newProducts);

    // The number of store accounts recorded in the sample database.
    int getUserCount() const;
    void setUserCount (int count);

    // The credentials held while the plug-in runs; the setters send a change message.
    juce::String getUsername() const;
    juce::String getPassword() const;
    void setUsername (const juce::String& name);
    void setPassword (const juce::String& text);
    bool hasCredentials() const;
    // Remember-me is chosen and both texts are known.
    bool hasRememberedLogin() const;

    bool getRememberMe() const;
    void setRememberMeFlag (bool remember);

    juce::String getLoginToken() const;
    int getLoginTokenTimeout() const;
    juce::int64 getTokenExpiry() const;
    // A login succeeded: its token lives timeoutSeconds from now.
    void setLogin (const juce::String& token, int timeoutSeconds);
    // The token lives its lifetime from now (a products request extends it).
    void refreshTokenExpiry();
    void setLoggedIn (bool isLoggedInNow);
    // Token, expiry, lifetime and products gone.
    void clearLogin();

    juce::String getLastMessage() const;
    void setLastMessage (const juce::String& message);

    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    mutable juce::CriticalSection lock;
    juce::String username;
    juce::String password;
    juce::String loginToken;
    bool rememberMe = true;
    bool loggedIn = false;
    juce::int64 tokenExpiry = 0;
    int loginTokenTimeout = 0;
    juce::String lastMessage;
    int userCount = 0;
    std::vector<ProductPtr> products;

    JUCE_DECLARE_NON_COPYABLE (SharedUserAccountState)
};

} // namespace vexa
