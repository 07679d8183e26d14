#pragma once

#include "state/Product.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace vexa
{

// The process-wide store account: whether a user is logged in, the packs the
// account bought and how many store accounts the library knows. Held through
// juce::SharedResourcePointer. Every member is guarded by the account lock.
//
// Only what the search and the application model read lives here so far; the
// login, products and remember-me exchanges come with the online services.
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

    // The number of store accounts recorded in the sample database.
    int getUserCount() const;
    void setUserCount (int count);

private:
    mutable juce::CriticalSection lock;
    bool loggedIn = false;
    juce::int64 tokenExpiry = 0;
    int userCount = 0;
    std::vector<ProductPtr> products;

    JUCE_DECLARE_NON_COPYABLE (SharedUserAccountState)
};

} // namespace vexa
