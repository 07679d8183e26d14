/*
 * Builds the sign-in form and runs two kinds of store request, a login and a password reset,
 * through one shared wait. signIn() and requestPasswordReset() disable the controls, raise
 * waitingForReply and start a request whose completion lowers it; startWaiting() notes which kind
 * runs and starts the timer. timerCallback() then hands over to signInFinished() or
 * passwordResetFinished(), which stop the timer, enable the controls and read the result from the
 * store. Beside this, library changes reach changeListenerCallback(), which swaps the sign-in
 * button for the blocked sign. init() has to run first, as it wires up the children and the
 * library listener.
 */
#include "ui/online/LoginView.h"

#include "controller/AppActions.h"
#include "ui/kit/HoverHelp.h"
#include "online/OnlineSettings.h"
#include "online/ProductListReply.h"
#include "online/WebPageOpener.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Modals.h"
#include "ui/kit/Palette.h"

namespace vexa
{

namespace
{
    // Vertical positions count from the top of a page of full height; resized() cuts them to the
    // height it gets. The boxes end at 52 + 36 = 88 and 98 + 36 = 134, the sign-in button at 189 +
    // 46 = 235.
    constexpr int margin = 20;
    constexpr int headingY = 21;
    constexpr int usernameY = 52, passwordY = 98, boxHeight = 36;
    constexpr int toggleX = 17, toggleY = 154, toggleWidth = 105, toggleHeight = 15;
    constexpr int signInY = 189, buttonHeight = 46;
    constexpr int forgotY = 265, forgotWidth = 135, forgotHeight = 15, forgotOffset = 2;
    constexpr int separatorLineY = 320, promptY = 350, createY = 383;
    constexpr float separatorLength = 270.0f;

    // Kept untranslated: the drawing and button code passes these through TRANS when showing them,
    // while getMessage() returns them as they are, so its answer does not depend on the language.
    constexpr const char* signInText = "Sign In";
    constexpr const char* signingInText = "Signing in";
    constexpr const char* rejectedText = "Invalid Username or Password";
    constexpr const char* invalidEmailText = "Invalid email address";
    constexpr const char* missingText = "Enter your username and/or password";
} // namespace

LoginView::LoginView()
{
    setName ("Login");
}

// A login in flight is cancelled, but a reset is left to finish: its completion holds its own
// share of waitingForReply and does not touch the view.
LoginView::~LoginView()
{
    // Without init() there is no listener to remove.
    if (listening)
        library->removeChangeListener (this);
    signInButton.removeMouseListener (this);
    createAccountButton.removeMouseListener (this);
    // Only this view's own login is cancelled. After a refused request startWaiting() has already
    // lowered the flag, so the login another page is running goes on.
    if (loginRequested && waitingForReply->load())
        store->cancelLogin();
    loginBlocked.stopTimer();
    stopTimer();
}

bool LoginView::librariesBusy() const
{
    return library->countBusySources() > 0;
}

bool LoginView::isEmailAddress (const juce::String& text)
{
    const auto at = text.indexOfChar ('@');
    const auto dot = text.lastIndexOfChar ('.');
    return at > 0 && dot > at + 1 && ! text.endsWithChar ('.');
}

// Sets up the children, then tries the automatic sign-in, then listens to the library. The closing
// call of changeListenerCallback() brings the form in line with the library's present state, which
// a listener added only now would not hear of until the next change.
void LoginView::init()
{
    for (auto* box : { &usernameBox, &passwordBox })
        addAndInitialise (*box);
    addAndMakeVisible (rememberToggle);
    addAndInitialise (signInButton);
    addAndMakeVisible (forgotPassword);
    addAndInitialise (createAccountButton);
    addAndInitialise (loginBlocked, -1, false);

    usernameBox.setTextToShowWhenEmpty (TRANS ("Username"));
    usernameBox.setStatus (EntryBox::neutral);
    usernameBox.setTooltip (TRANS ("Username or email"));
    usernameBox.setLabelAndHelp ("Username or email",
                                 "Enter the username or email address associated with your Vexa account.");
    usernameBox.setOnReturnKey ([this]
                                { signIn(); });

    passwordBox.setTextToShowWhenEmpty (TRANS ("Password"));
    passwordBox.setStatus (EntryBox::neutral);
    passwordBox.setTooltip (TRANS ("Password"));
    passwordBox.setLabelAndHelp ("Password", "Enter the password associated with your Vexa account.");
    passwordBox.setPassword();
    passwordBox.setOnReturnKey ([this]
                                { signIn(); });

    rememberToggle.setToggleState (store->restoreRememberedLogin(), juce::dontSendNotification);
    rememberToggle.setTooltip (TRANS ("Remember details"));
    // Stored at each click, and once more by signInFinished() after a successful login.
    rememberToggle.onClick = [this]
    { store->setRememberMe (rememberToggle.getToggleState()); };
    showHelpOnHover (rememberToggle, *this, "Remember details", "Remember username and password to automatically log in.");

    signInButton.setColours (juce::Colour (Palette::accent), juce::Colour (Palette::accentOver));
    signInButton.setText (TRANS (signInText));
    signInButton.setTooltip (TRANS ("Sign in"));
    // The handler tests the enabled state itself, so a click during a wait or while libraries are
    // busy starts no login.
    signInButton.onClick = [this] (const juce::MouseEvent&)
    {
        if (signInButton.isEnabled())
            signIn();
    };
    // Brings the button's enter and exit events to this view for the help texts. The false leaves
    // out events of the button's own children.
    signInButton.addMouseListener (this, false);

    forgotPassword.setTooltip (TRANS ("Forgot password"));
    showHelpOnHover (forgotPassword, *this, "Forgot password",
                     "Enter the email address associated with your Vexa account above and click here to initiate a "
                     "password reset.");
    forgotPassword.onClick = [this]
    {
        if (forgotPassword.isEnabled())
            requestPasswordReset();
    };

    createAccountButton.setColours (juce::Colour (Palette::success), juce::Colour (Palette::successOver));
    createAccountButton.setText (TRANS ("Create your account now!"));
    createAccountButton.setTooltip (TRANS ("Create account"));
    createAccountButton.onClick = [this] (const juce::MouseEvent&)
    {
        // All trailing slashes of the host are cut, so the path appended to it begins with exactly
        // one.
        if (createAccountButton.isEnabled())
            WebPageOpener::open (OnlineSettings::get (OnlineSettings::Key::storeHost).trimCharactersAtEnd ("/")
                                 + "/create-new-account/" + ProductListReply::campaignQuery);
    };
    createAccountButton.addMouseListener (this, false);

    // The boxes are filled in even when busy libraries hold the sign-in back, so the user can
    // start it later without typing.
    if (store->canAutoSignIn())
    {
        juce::String user, password;
        {
            auto& account = store->getAccount();
            // Name and password are read under one lock so that they belong together. The scope
            // ends before signIn(), which therefore runs without the lock.
            const juce::ScopedLock sl (account.getLock());
            user = account.getUsername();
            password = account.getPassword();
        }
        usernameBox.setText (user);
        passwordBox.setText (password);
        if (! librariesBusy())
            signIn();
    }

    library->addChangeListener (this);
    listening = true;
    changeListenerCallback (&library.get());
}

// Checks the two boxes, then locks the form and sends the login. With an empty box nothing is sent
// and no wait begins, so the controls stay as they were.
void LoginView::signIn()
{
    credentialsRejected = invalidEmail = missingCredentials = false;

    // The loop does not stop at the first empty box: each one is marked, and a single message
    // covers either or both.
    for (auto* box : { &usernameBox, &passwordBox })
    {
        if (box->getText().isEmpty())
        {
            box->setStatus (EntryBox::error);
            missingCredentials = true;
            box->repaint();
        }
    }
    repaint();
    if (missingCredentials)
        return;

    signInButton.setBusy (true);
    signInButton.setText (TRANS (signingInText));
    setControlsEnabled (false);
    signInButton.setEnabled (false);

    const auto body = StoreAccount::makeLoginBody (usernameBox.getText(), passwordBox.getText());
    // Raised before the request is made. If it were raised afterwards, a completion that had
    // already run would be overwritten and the timer would wait for ever.
    waitingForReply->store (true);
    // The completion captures the shared flag and not this, so it may run after the view is gone;
    // the flag is atomic, so it may also run on another thread.
    loginStarted = store->requestLogin (StoreAccount::getLoginUrl(), body,
                                        [waiting = waitingForReply]
                                        { waiting->store (false); });

    // Clears the pack selection and closes the pack information, whether or not the request was
    // accepted. Without actions only this step is skipped; the wait still begins.
    if (actions != nullptr)
    {
        auto* layout = actions->getModel().getLayoutState();
        layout->selectedProductId = 0;
        layout->showProductInfo = false;
    }
    startWaiting (loginStarted, true);
}

// Sets exactly one of the two request flags, by which timerCallback() tells what has ended.
// Accepted and refused requests both end through the timer, so the form is put back in one place
// for each kind.
void LoginView::startWaiting (bool started, bool login)
{
    // A request refused (another page's request of the same kind still runs)
    // never calls back: the next tick ends the wait and shows the page again.
    if (! started)
        waitingForReply->store (false);
    loginRequested = login;
    resetRequested = ! login;
    startTimer (pollMs);
}

// Runs at each poll while a request is out. The finish methods stop the timer, so one wait leads
// to one call of them.
void LoginView::timerCallback()
{
    if (waitingForReply->load())
    {
        // Each tick moves on the spinner that paint() draws beside the reset link; a login shows
        // its progress on the button instead.
        if (resetRequested)
            repaint();
        return;
    }
    if (loginRequested)
        signInFinished();
    else if (resetRequested)
        passwordResetFinished();
    repaint();
}

// The sign-in button needs idle libraries as well as the caller's consent. A wait that ends during
// an analysis leaves it disabled until a library change brings changeListenerCallback() back here.
void LoginView::setControlsEnabled (bool enabled)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &usernameBox, &passwordBox, &rememberToggle,
                                                                        &forgotPassword, &createAccountButton })
        c->setEnabled (enabled);
    signInButton.setEnabled (enabled && ! librariesBusy());
}

// Shows nothing when the view has no actions or these have no modals. The body may already be
// translated and filled in, as TRANS returns a text it has no entry for unchanged.
void LoginView::showBox (const juce::String& title, const juce::String& body, int flags)
{
    if (actions == nullptr)
        return;
    if (auto* modals = actions->getModals())
        modals->show (TRANS (title), body, flags, true, {}, {}, boxWidth, boxMinHeight);
}

// Puts the form back before looking at the outcome, so isAwaitingReply() is already false and the
// controls are enabled when a box opens.
void LoginView::signInFinished()
{
    stopTimer();
    loginRequested = false;
    signInButton.setBusy (false);
    signInButton.setText (TRANS (signInText));
    setControlsEnabled (true);

    if (! loginStarted)
    {
        // Another page's login still runs: nothing of ours to collect.
        showBox ("Log in error",
                 TRANS ("An error occurred whilst logging in:\n{{message}}\nPlease contact support if the problem "
                        "persists.")
                     .replace ("{{message}}", TRANS ("Another sign-in is in progress.")),
                 Modals::okButtonFlag | Modals::warningIconFlag);
        return;
    }

    // Wrong credentials are reported on the page itself, a refusal or a missing reply in a box. A
    // value without a case just ends the wait.
    switch (store->getLoginResult())
    {
        case StoreAccount::loginOk:
        {
            // From here the typed details go into the account only after a login that succeeded.
            auto& account = store->getAccount();
            account.setUsername (usernameBox.getText());
            account.setPassword (passwordBox.getText());
            store->setRememberMe (rememberToggle.getToggleState());
            break;
        }
        case StoreAccount::loginUnknownUser:
        case StoreAccount::loginWrongPassword:
            // An unknown user and a wrong password give the same message and mark both boxes, so
            // the page does not tell which of the two was at fault.
            credentialsRejected = true;
            for (auto* box : { &usernameBox, &passwordBox })
            {
                box->setStatus (EntryBox::error);
                box->repaint();
            }
            break;
        case StoreAccount::loginRefused:
            // The placeholder is replaced after TRANS, since the lookup needs the text with
            // {{message}} still in it.
            showBox ("Log in error",
                     TRANS ("An error occurred whilst logging in:\n{{message}}\nPlease contact support if the problem "
                            "persists.")
                         .replace ("{{message}}", store->getAccount().getLastMessage()),
                     Modals::okButtonFlag | Modals::warningIconFlag);
            break;
        case StoreAccount::loginNoReply:
            showBox ("Log in error",
                     TRANS ("Missing or malformed response whilst logging in.\nPlease make sure you are connected to the "
                            "internet and try again, or contact support if the problem persists."),
                     Modals::okButtonFlag | Modals::warningIconFlag);
            break;
        default:
            break;
    }
}

// Takes the address from the user name box, so a plain user name, though accepted for signing in,
// is turned down here and marks the box. Only an address that passes the test locks the form and
// starts a wait.
void LoginView::requestPasswordReset()
{
    credentialsRejected = invalidEmail = false;
    const auto text = usernameBox.getText();

    if (isEmailAddress (text))
    {
        setControlsEnabled (false);
        waitingForReply->store (true);
        resetStarted = store->requestPasswordReset (StoreAccount::getPasswordResetUrl(),
                                                    StoreAccount::makePasswordResetBody (text),
                                                    [waiting = waitingForReply]
                                                    { waiting->store (false); });
        startWaiting (resetStarted, false);
    }
    else
    {
        invalidEmail = true;
        usernameBox.setStatus (EntryBox::error);
        usernameBox.repaint();
    }
    repaint();
}

void LoginView::passwordResetFinished()
{
    stopTimer();
    resetRequested = false;
    setControlsEnabled (true);

    const auto errorFlags = Modals::okButtonFlag | Modals::warningIconFlag;
    // A refused request has no result of its own, so the store's reset result is not read.
    if (! resetStarted)
    {
        showBox ("Password reset error",
                 TRANS ("An error occurred whilst trying to reset password:\n{{message}}\nPlease contact support if the "
                        "problem persists.")
                     .replace ("{{message}}", TRANS ("Another password reset is in progress.")),
                 errorFlags);
        return;
    }

    switch (store->getPasswordResetResult())
    {
        case StoreAccount::resetOk:
            showBox ("Password reset initiated",
                     TRANS ("A message is being sent to your email address to complete the password reset procedure."),
                     Modals::okButtonFlag);
            break;
        case StoreAccount::resetUnknownUser:
            // An address the store does not know gets the same message and mark as a malformed
            // one, and no box opens.
            invalidEmail = true;
            usernameBox.setStatus (EntryBox::error);
            usernameBox.repaint();
            break;
        case StoreAccount::resetRefused:
            showBox ("Password reset error",
                     TRANS ("An error occurred whilst trying to reset password:\n{{message}}\nPlease contact support if "
                            "the problem persists.")
                         .replace ("{{message}}", store->getAccount().getLastMessage()),
                     errorFlags);
            break;
        case StoreAccount::resetNoReply:
            showBox ("Password reset error",
                     TRANS ("Missing or malformed response whilst trying to reset password.\nPlease make sure you are "
                            "connected to the internet and try again, or contact support if the problem persists."),
                     errorFlags);
            break;
        default:
            break;
    }
}

// Ignores which broadcaster called and reads the busy state anew, which lets init() call it
// directly.
void LoginView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto busy = librariesBusy();
    // Between the reply and the tick that handles it, waitingForReply is already false while a
    // request flag is still set. Testing both keeps the controls disabled through that gap.
    if (! waitingForReply->load())
    {
        setControlsEnabled (! loginRequested && ! resetRequested);
        signInButton.setTooltip (TRANS (busy ? "Cannot sign in whilst analysis ongoing" : "Sign in"));
    }

    if (busy)
    {
        // resized() gives the blocked sign the same bounds as the sign-in button, so only one of
        // them may be visible. Its animation timer runs only while it shows.
        loginBlocked.setVisible (true);
        loginBlocked.startTimer (LoginBlocked::frameMs);
        signInButton.setVisible (false);
    }
    else
    {
        loginBlocked.stopTimer();
        loginBlocked.setVisible (false);
        signInButton.setVisible (true);
    }
    for (auto* box : { &usernameBox, &passwordBox })
    {
        box->setStatus (busy ? EntryBox::disabled : EntryBox::neutral);
        box->getEditor().setEnabled (! busy);
        box->repaint();
    }
    rememberToggle.setEnabled (! busy);
}

// Tests the flags in the same order as paint(), so both agree when several are set. A sign-in with
// empty boxes followed by a reset with a bad address leaves missingCredentials and invalidEmail
// true, and the address message wins.
juce::String LoginView::getMessage() const
{
    if (credentialsRejected)
        return rejectedText;
    if (invalidEmail)
        return invalidEmailText;
    if (missingCredentials)
        return missingText;
    return {};
}

// Gets this view's own events as well as those of the two buttons it listens to, so eventComponent
// has to tell them apart.
void LoginView::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == &signInButton)
    {
        if (librariesBusy())
            showHelp ("Sign in", "Please wait until all libraries have finished analysing before signing in.");
        else
            showHelp ("Sign in", "Click to sign in.");
    }
    else if (e.eventComponent == &createAccountButton)
    {
        showHelp ("Create account", "Click to open your default browser to create a new Vexa account.");
    }
}

void LoginView::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

// At 310 wide and 200 high the boxes are 310 - 40 = 270 wide, the sign-in button at 189 keeps 200
// - 189 = 11 of its 46 pixels, and the create button, meant for 383, sits at 200 with height 0.
void LoginView::resized()
{
    const auto height = getHeight();
    // A page narrower than its two margins gives width 0, not a negative one.
    const auto width = juce::jmax (0, getWidth() - 2 * margin);
    // A lower page gives each step only what is left of it, from the top.
    const auto place = [height] (juce::Component& c, int x, int y, int w, int h)
    { c.setBounds (x, juce::jmin (y, height), w, juce::jlimit (0, h, height - y)); };

    // Kept for paint(), which places the error message relative to the boxes; separatorY and
    // accountPromptY serve it in the same way.
    fieldsTop = juce::jmin (usernameY, height);
    place (usernameBox, margin, usernameY, width, boxHeight);
    place (passwordBox, margin, passwordY, width, boxHeight);
    place (rememberToggle, toggleX, toggleY, toggleWidth, toggleHeight);
    place (signInButton, margin, signInY, width, buttonHeight);
    place (loginBlocked, margin, signInY, width, buttonHeight);
    place (forgotPassword, (getWidth() - forgotWidth) / 2 + forgotOffset, forgotY, forgotWidth, forgotHeight);
    separatorY = juce::jmin (separatorLineY, height);
    accountPromptY = juce::jmin (promptY, height);
    place (createAccountButton, margin, createY, width, buttonHeight);
}

void LoginView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (headingColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayBold, 15.0f));
    g.drawText (TRANS ("SIGN IN"), 20, headingY, 100, 20, juce::Justification::topLeft, true);

    g.setColour (juce::Colour (separatorColour));
    // The line has a fixed length around the centre: at 310 wide the centre is 155 and it runs
    // from 20 to 290.
    const auto centre = (float) getWidth() / 2.0f;
    g.drawHorizontalLine (separatorY, centre - separatorLength / 2.0f, centre + separatorLength / 2.0f);

    g.setColour (juce::Colour (promptColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawText (TRANS ("Don't have an Vexa account?"), 30, accountPromptY, 200, 15, juce::Justification::topLeft,
                true);

    // At most one message is drawn. The first two keep the 13 point font set above; the last is
    // longer and gets a smaller font and a wider area.
    g.setColour (juce::Colour (errorColour));
    if (credentialsRejected)
        g.drawText (TRANS (rejectedText), 115, fieldsTop - 20, 170, 15, juce::Justification::topLeft, true);
    else if (invalidEmail)
        g.drawText (TRANS (invalidEmailText), 165, fieldsTop - 20, 170, 15, juce::Justification::topLeft, true);
    else if (missingCredentials)
    {
        g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 11.0f));
        g.drawText (TRANS (missingText), 105, fieldsTop - 18, 250, 15, juce::Justification::topLeft, true);
    }

    // Both tests are needed: waitingForReply also serves the login, and resetRequested stays set
    // until the tick after the reply.
    if (resetRequested && waitingForReply->load())
    {
        const auto link = forgotPassword.getBounds();
        getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colours::white, link.getRight() + 2, link.getY() - 1,
                                                    link.getHeight(), link.getHeight());
    }
}

} // namespace vexa
