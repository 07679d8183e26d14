#include "state/SharedUserAccountState.h"

namespace vexa
{

bool SharedUserAccountState::isLoggedIn() const
{
    const juce::ScopedLock sl (lock);
    return loggedIn && juce::Time::currentTimeMillis() < tokenExpiry;
}

std::vector<SharedUserAccountState::ProductPtr> SharedUserAccountState::getProducts() const
{
    const juce::ScopedLock sl (lock);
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

} // namespace vexa
