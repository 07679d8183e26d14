#pragma once

#include "online/StoreAccount.h"
#include "ui/kit/Palette.h"
#include "ui/online/LoginButton.h"
#include "ui/online/LogoutButton.h"
#include "ui/kit/IconButton.h"

namespace vexa
{

// The store's login state in the editor's bottom bar: the user icon (green
// while logged in), the user name and the login or logout link. Message
// thread.
class AccountIndicator : public ActionComponent,
                         public juce::ChangeListener
{
public:
    AccountIndicator();
    ~AccountIndicator() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr juce::uint32 offColour = Palette::dimGrey, onColour = Palette::success, offOverColour = Palette::grey69,
                                  onOverColour = Palette::successBright, nameColour = Palette::grey99;

    // Read by tests and the screenshots.
    IconButton& getIcon() noexcept { return icon; }
    LoginButton& getLoginButton() noexcept { return loginButton; }
    LogoutButton& getLogoutButton() noexcept { return logoutButton; }
    bool isNameShown() const;

private:
    void applyLoginState();
    int nameWidth() const;

    IconDescription iconDescription;
    IconButton icon;
    LoginButton loginButton;
    LogoutButton logoutButton;
    juce::SharedResourcePointer<StoreAccount> store;
    bool listening = false, loggedIn = false;
    juce::String username;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountIndicator)
};

} // namespace vexa
