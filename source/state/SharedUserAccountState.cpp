/*
 * Holds the account's credentials, login state and product list behind one re-entrant lock, and
 * returns copies so that callers don't read a member while another thread writes it. setLogin
 * stores a token with its lifetime, refreshTokenExpiry moves the expiry on, and clearLogin ends
 * the login. Setting the username or password also sends a change message; the other setters
 * don't. Two getter calls lock separately, so a caller that needs a consistent pair holds
 * getLock() around both.
 */
#include "state/SharedUserAccountState.h"

namespace vexa
{

bool SharedUserAccountState::isLoggedIn() const
{
    const juce::ScopedLock sl (lock);
    // The flag alone isn't enough: once the clock reaches tokenExpiry this turns false, though
    // loggedIn stays set.
    return loggedIn && juce::Time::currentTimeMillis() < tokenExpiry;
}

std::vector<SharedUserAccountState::ProductPtr> SharedUserAccountState::getProducts() const
{
    const juce::ScopedLock sl (lock);
    // The list is copied, but its Product objects are shared with every other holder.
    return products;
}

bool SharedUserAccountState::hasProducts() const
{
    const juce::ScopedLock sl (lock);
    return ! products.empty();
}

void SharedUserAccountState::clearProducts()
{
    const juce::ScopedLock sl (lock);
    products.clear();
}

void SharedUserAccountState::setProducts (std::vector<ProductPtr> newProducts)
{
    const juce::ScopedLock sl (lock);
    products = std::move (newProducts);
}

int SharedUserAccountState::getUserCount() const
{
    const juce::ScopedLock sl (lock);
    return userCount;
}

void SharedUserAccountState::setUserCount (int count)
{
    const juce::ScopedLock sl (lock);
    userCount = count;
}

juce::String SharedUserAccountState::getUsername() const
{
    const juce::ScopedLock sl (lock);
    return username;
}

juce::String SharedUserAccountState::getPassword() const
{
    const juce::ScopedLock sl (lock);
    return password;
}

void SharedUserAccountState::setUsername (const juce::String& name)
{
    {
        const juce::ScopedLock sl (lock);
        username = name;
    }

    // Sent after the inner scope has released the lock, and also when the name is unchanged.
    sendChangeMessage();
}

void SharedUserAccountState::setPassword (const juce::String& text)
{
    {
        const juce::ScopedLock sl (lock);
        password = text;
    }

    sendChangeMessage();
}

bool SharedUserAccountState::hasCredentials() const
{
    const juce::ScopedLock sl (lock);
    return username.isNotEmpty() && password.isNotEmpty();
}

bool SharedUserAccountState::hasRememberedLogin() const
{
    const juce::ScopedLock sl (lock);
    return rememberMe && username.isNotEmpty() && password.isNotEmpty();
}

bool SharedUserAccountState::getRememberMe() const
{
    const juce::ScopedLock sl (lock);
    return rememberMe;
}

void SharedUserAccountState::setRememberMeFlag (bool remember)
{
    const juce::ScopedLock sl (lock);
    rememberMe = remember;
}

juce::String SharedUserAccountState::getLoginToken() const
{
    const juce::ScopedLock sl (lock);
    return loginToken;
}

int SharedUserAccountState::getLoginTokenTimeout() const
{
    const juce::ScopedLock sl (lock);
    return loginTokenTimeout;
}

juce::int64 SharedUserAccountState::getTokenExpiry() const
{
    const juce::ScopedLock sl (lock);
    return tokenExpiry;
}

void SharedUserAccountState::setLogin (const juce::String& token, int timeoutSeconds)
{
    const juce::ScopedLock sl (lock);
    loginToken = token;
    loginTokenTimeout = timeoutSeconds;
    loggedIn = true;
    // Needs the new lifetime stored first. It takes the lock again, which works because the lock
    // is re-entrant.
    refreshTokenExpiry();
}

void SharedUserAccountState::refreshTokenExpiry()
{
    const juce::ScopedLock sl (lock);
    // Seconds become milliseconds in 64 bits: 30 days is 2592000 s, and times 1000 that would
    // overflow an int. With a lifetime of 0 the token has expired at once.
    tokenExpiry = juce::Time::currentTimeMillis() + (juce::int64) loginTokenTimeout * 1000;
}

void SharedUserAccountState::setLoggedIn (bool isLoggedInNow)
{
    const juce::ScopedLock sl (lock);
    // Leaves the expiry alone, so setting true after clearLogin doesn't make isLoggedIn true.
    loggedIn = isLoggedInNow;
}

void SharedUserAccountState::clearLogin()
{
    const juce::ScopedLock sl (lock);
    // Username, password and rememberMe are kept, so hasRememberedLogin can still be true
    // afterwards.
    loggedIn = false;
    loginToken.clear();
    tokenExpiry = 0;
    loginTokenTimeout = 0;
    products.clear();
}

juce::String SharedUserAccountState::getLastMessage() const
{
    const juce::ScopedLock sl (lock);
    return lastMessage;
}

void SharedUserAccountState::setLastMessage (const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    lastMessage = message;
}

} // namespace vexa
