#pragma once

#include "online/StoreAccount.h"
#include "state/LibraryState.h"
#include "ui/kit/Palette.h"
#include "ui/online/ForgotPassword.h"
#include "ui/online/LoginBlocked.h"
#include "ui/kit/ArrowButton.h"
#include "ui/kit/EntryBox.h"
#include "ui/kit/LeftClickOnly.h"

#include <atomic>

namespace vexa
{

// The store's sign-in page of the account tab: user name and password,
// "Remember me", sign in, the password reset link and the create-account
// link. Starts the account service's login and reset requests and polls
// their end every 100 ms; signs in by itself with a remembered login; refuses
// to sign in while a library is scanned, tagged or analysed. Message thread;
// the requests' completions only clear an atomic flag.
class LoginView : public ActionComponent,
                  public juce::Timer,
                  public juce::ChangeListener
{
public:
    LoginView();
    ~LoginView() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void init() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void signIn();
    void signInFinished();
    void requestPasswordReset();
    void passwordResetFinished();
    void setControlsEnabled (bool enabled);

    // The password reset's test of an e-mail address.
    static bool isEmailAddress (const juce::String& text);

    static constexpr int pollMs = 100;
    static constexpr juce::uint32 errorColour = Palette::error, headingColour = Palette::dimGrey, promptColour = Palette::grey99,
                                  separatorColour = Palette::dark;
    static constexpr int boxWidth = 540, boxMinHeight = 195;

    // Read by tests and the screenshots.
    EntryBox& getUsernameBox() noexcept { return usernameBox; }
    EntryBox& getPasswordBox() noexcept { return passwordBox; }
    juce::ToggleButton& getRememberToggle() noexcept { return rememberToggle; }
    ArrowButton& getSignInButton() noexcept { return signInButton; }
    ForgotPassword& getForgotPassword() noexcept { return forgotPassword; }
    ArrowButton& getCreateAccountButton() noexcept { return createAccountButton; }
    LoginBlocked& getLoginBlocked() noexcept { return loginBlocked; }
    bool isAwaitingReply() const noexcept { return loginRequested || resetRequested; }
    // The message shown above the fields, empty when none.
    juce::String getMessage() const;

private:
    void showBox (const juce::String& title, const juce::String& body, int flags);
    void startWaiting (bool started, bool login);
    bool librariesBusy() const;

    EntryBox usernameBox;
    EntryBox passwordBox;
    LeftClickOnly<juce::ToggleButton> rememberToggle { "Remember me" };
    ArrowButton signInButton;
    ForgotPassword forgotPassword;
    ArrowButton createAccountButton;
    LoginBlocked loginBlocked;
    int separatorY = 0, accountPromptY = 0, fieldsTop = 0;
    bool loginStarted = false, resetStarted = false;
    bool credentialsRejected = false, invalidEmail = false, missingCredentials = false;
    std::shared_ptr<std::atomic<bool>> waitingForReply = std::make_shared<std::atomic<bool>> (false);
    bool loginRequested = false, resetRequested = false;
    juce::SharedResourcePointer<StoreAccount> store;
    juce::SharedResourcePointer<LibraryState> library;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginView)
};

} // namespace vexa
