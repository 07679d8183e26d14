/*
 * Drives the login page, its password reset and the account indicator through their own controls,
 * with a test server answering for the store. Most tests set the reply for a path first, open the
 * account tab, fill the boxes and click, then run the message loop until the page stops awaiting a
 * reply. Results are read from the page's message, the modal box, the account and the server's
 * record of requests. Modal box and request record outlive a single step, so the table-driven
 * tests hide the box and take a request count before each case. Fault::stall holds a reply back
 * until releaseStalls, which lets a test look at the state in between.
 */
#include "StoreViewsFixture.h"

#include "ui/online/AccountIndicator.h"
#include "ui/kit/Modals.h"
#include "ui/support/MouseEvents.h"

namespace vexa
{

namespace
{
    using test::StoreTestServer;
    using Fault = StoreTestServer::Fault;

    struct LoginViewTest : test::StoreViewsFixture
    {
        // Fetched through the current editor at each call and not kept, because a test may close
        // the editor and open another.
        Modals& modals() { return *dynamic_cast<Modals*> (editor->getServices().modals); }

        // Replaces the whole text of both boxes, so nothing typed for an earlier case remains.
        void type (LoginView& page, const juce::String& user, const juce::String& password)
        {
            page.getUsernameBox().setText (user);
            page.getPasswordBox().setText (password);
        }

        // Clicks Sign In and waits until the page has its answer.
        void clickSignIn (LoginView& page)
        {
            test::releaseMouse (page.getSignInButton(), { 5, 5 });
            // If the page sent nothing, as with an empty password, it awaits no reply and the wait
            // ends at once.
            EXPECT_TRUE (test::runMessageLoopUntil ([&page]
                                                    { return ! page.isAwaitingReply(); },
                                                    20000));
            // Handles what the answer left in the message queue, so that callers see the page and
            // the modal box in their final state.
            test::flushMessages();
        }

        // True only if all five controls are enabled; one left disabled after a reply is enough to
        // fail the caller's check. The remember toggle is not part of it.
        bool controlsEnabled (LoginView& page)
        {
            return page.getUsernameBox().isEnabled() && page.getPasswordBox().isEnabled()
                   && page.getForgotPassword().isEnabled() && page.getCreateAccountButton().isEnabled()
                   && page.getSignInButton().isEnabled();
        }
    };
} // namespace

TEST (LoginEmailTest, TheResetLinkAcceptsOnlyAddressLikeTexts)
{
    const std::pair<const char*, bool> cases[] = {
        { "a@b.c", true },
        { "first.last@example.com", true },
        { "@example.com", false },
        { "me@.com", false },
        { "me@example", false },
        { "me@example.com.", false },
        { "me.example.com", false },
        { "", false },
        { "x@y.co.uk", true },
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ (LoginView::isEmailAddress (text), accepted) << text;
}

TEST_F (LoginViewTest, SignInShowsWhatTheStoreAnswered)
{
    // An answer shows up either as a message in the page or as a modal box. An empty message means
    // the page's line stays blank, and a null boxText means that no box may be visible.
    const struct
    {
        const char* user;
        const char* password;
        std::string reply;
        Fault fault;
        const char* message;
        const char* boxText;
    } cases[] = {
        { "", "", "", Fault::none, "Enter your username and/or password", nullptr },
        { "me@example.com", "", "", Fault::none, "Enter your username and/or password", nullptr },
        { "me@example.com", "bad", R"({"success": false, "msg": "Incorrect password for User with email me"})", Fault::none,
          "Invalid Username or Password", nullptr },
        { "nobody@example.com", "pw", R"({"success": false, "msg": "User with email nobody does not exist"})", Fault::none,
          "Invalid Username or Password", nullptr },
        { "me@example.com", "pw", R"({"success": false, "msg": "Account locked"})", Fault::none, "",
          "An error occurred whilst logging in:\nAccount locked\nPlease contact support if the problem persists." },
        { "me@example.com", "pw", "<html>down</html>", Fault::status500, "", "Missing or malformed response whilst logging in." },
    };

    // One page goes through all the cases, so each case also shows that the page recovered from
    // the failure before it.
    auto& page = openAccountTab().getLoginView();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // A box left open by the previous case would otherwise satisfy or spoil the visibility
        // check of this one.
        modals().hide();
        // The server keeps its requests across the cases, so only the difference from this count
        // belongs to the case.
        const auto before = server.requestsTo (StoreAccount::loginPath).size();
        server.setReply (StoreAccount::loginPath, c.reply, c.fault);
        type (page, c.user, c.password);
        clickSignIn (page);

        const auto asked = juce::String (c.user).isNotEmpty() && juce::String (c.password).isNotEmpty();
        EXPECT_EQ (server.requestsTo (StoreAccount::loginPath).size(), before + (asked ? 1u : 0u));
        EXPECT_EQ (page.getMessage(), juce::String (c.message));
        EXPECT_EQ (modals().isVisible(), c.boxText != nullptr);
        if (c.boxText != nullptr)
        {
            EXPECT_EQ (modals().getTitleText(), "Log in error");
        }
        // Only credentials the store refused are checked for the error mark; the two cases with
        // missing input also show a message but never asked the store.
        if (juce::String (c.message).isNotEmpty() && asked)
        {
            EXPECT_EQ (page.getUsernameBox().getStatus(), EntryBox::error);
        }
        EXPECT_TRUE (controlsEnabled (page));
        EXPECT_EQ (page.getSignInButton().getText(), "Sign In");
        EXPECT_FALSE (account().isLoggedIn());
    }
}

TEST_F (LoginViewTest, ARequestRefusedBecauseAnotherRunsEndsTheWaitAtOnceWithAnError)
{
    auto& page = openAccountTab().getLoginView();
    // Another instance's login stalls on the server: the service refuses ours.
    server.setReply (StoreAccount::loginPath, loginOk(), Fault::stall);
    // An ASSERT, because if this request were not accepted nothing would be running, and the
    // page's own login would not be refused.
    ASSERT_TRUE (store->getAccount().requestLogin (StoreAccount::getLoginUrl(), StoreAccount::makeLoginBody ("x@y.z", "pw"), [] {}));

    type (page, "me@example.com", "pw");
    // The server is still holding its reply here, so the wait inside can end in time only through
    // the refusal.
    clickSignIn (page);

    EXPECT_TRUE (controlsEnabled (page));
    EXPECT_EQ (page.getSignInButton().getText(), "Sign In");
    EXPECT_TRUE (modals().isVisible());
    EXPECT_EQ (modals().getTitleText(), "Log in error");

    // The login started above is still held at this point; it is let go and then cancelled before
    // the test ends.
    server.releaseStalls();
    store->getAccount().cancelLogin();
}

TEST_F (LoginViewTest, APasswordResetTestsTheAddressThenShowsTheStoresAnswer)
{
    // An unknown user gives the same message in the page as a malformed address. Any other
    // refusal, and an empty reply body, lead to an error box instead.
    const struct
    {
        const char* user;
        std::string reply;
        const char* message;
        const char* title;
    } cases[] = {
        { "not-an-address", "", "Invalid email address", nullptr },
        { "me@example.com", R"({"success": true})", "", "Password reset initiated" },
        { "me@example.com", R"({"success": false, "msg": "User with email me does not exist"})", "Invalid email address", nullptr },
        { "me@example.com", R"({"success": false, "msg": "Try later"})", "", "Password reset error" },
        { "me@example.com", "", "", "Password reset error" },
    };

    auto& page = openAccountTab().getLoginView();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.user + std::string (" ") + c.reply);
        modals().hide();
        const auto before = server.requestsTo (StoreAccount::passwordResetPath).size();
        server.setReply (StoreAccount::passwordResetPath, c.reply);
        page.getUsernameBox().setText (c.user);
        page.getForgotPassword().triggerClick();
        // JUCE's triggerClick posts the click to the message queue. Without this flush the page
        // would not be awaiting anything yet, and the wait below could end before the click was
        // handled.
        test::flushMessages();
        EXPECT_TRUE (test::runMessageLoopUntil ([&page]
                                                { return ! page.isAwaitingReply(); },
                                                20000));
        test::flushMessages();

        const auto asked = LoginView::isEmailAddress (c.user);
        EXPECT_EQ (server.requestsTo (StoreAccount::passwordResetPath).size(), before + (asked ? 1u : 0u));
        EXPECT_EQ (page.getMessage(), juce::String (c.message));
        EXPECT_EQ (modals().isVisible(), c.title != nullptr);
        if (c.title != nullptr)
        {
            EXPECT_EQ (modals().getTitleText(), c.title);
        }
        EXPECT_TRUE (controlsEnabled (page));
    }
    const auto requests = server.requestsTo (StoreAccount::passwordResetPath);
    ASSERT_FALSE (requests.empty());
    EXPECT_EQ (requests.front().body, StoreAccount::makePasswordResetBody ("me@example.com").toStdString());
}

// Without libraries nothing is ever busy when the editor opens.
struct LoginWithoutLibrariesTest : LoginViewTest
{
    // Set in the constructor, which GoogleTest runs before SetUp.
    LoginWithoutLibrariesTest() { librarySize = 0; }
};

TEST_F (LoginWithoutLibrariesTest, ARememberedLoginSignsInByItselfAndTheAccountPageTakesOver)
{
    server.setReply (StoreAccount::loginPath, loginOk());
    // The product list is held back so that the state between the login and the list's arrival can
    // be checked.
    server.setReply (StoreAccount::productsPath, productsReply ({ product (501, "Alpha Pack") }), Fault::stall);
    {
        const juce::ScopedLock sl (account().getLock());
        account().setRememberMeFlag (true);
    }
    account().setUsername ("me@example.com");
    account().setPassword ("secret");
    // Cleared first, so that the column bit found later can only have been set after this point.
    layout().visibleColumns = 0;

    // Opening the tab is all it takes: no box is filled and no button clicked before the login
    // request arrives.
    auto& selector = openAccountTab();
    ASSERT_TRUE (server.waitForRequests (StoreAccount::loginPath, 1));
    EXPECT_EQ (server.requestsTo (StoreAccount::loginPath).front().body,
               StoreAccount::makeLoginBody ("me@example.com", "secret").toStdString());
    EXPECT_EQ (selector.getLoginView().getUsernameBox().getText(), "me@example.com");

    // Logged in: the account page with the busy overlay while the list comes.
    ASSERT_TRUE (test::runMessageLoopUntil ([&selector]
                                            { return selector.getAccountPanel().isVisible(); },
                                            20000));
    EXPECT_FALSE (selector.getLoginView().isVisible());
    EXPECT_EQ (layout().visibleColumns.get() & AccountViewSelector::downloadStatusColumnBit, AccountViewSelector::downloadStatusColumnBit);
    ASSERT_TRUE (server.waitForRequests (StoreAccount::productsPath, 1));
    test::flushMessages();
    EXPECT_TRUE (selector.getAccountPanel().getBusyOverlay().isVisible());
    // Counts anew at each call, so the same lambda shows 0 while the list is held back and 1 after
    // it has come.
    const auto logins = [this]
    { return std::count (online.events.begin(), online.events.end(), AccountPanelView::loginEvent); };
    EXPECT_EQ (logins(), 0);

    server.releaseStalls();
    ASSERT_TRUE (test::runMessageLoopUntil ([&selector]
                                            { return ! selector.getAccountPanel().getBusyOverlay().isVisible(); },
                                            20000));
    test::flushMessages();
    // One product gives two rows, because a heading row precedes the packs.
    EXPECT_EQ (selector.getAccountPanel().getProductList().getRows().size(), 2u);
    // Must stop the test on failure: without a login event the find below would return end() and
    // index past the data.
    ASSERT_EQ (logins(), 1);
    // eventData runs parallel to events, so the position of the event's name is also the index of
    // its data.
    const auto& login = online.eventData[(size_t) (std::find (online.events.begin(), online.events.end(), AccountPanelView::loginEvent)
                                                   - online.events.begin())];
    EXPECT_EQ (login["user"].toString(), "me@example.com");
    EXPECT_TRUE (login.hasProperty ("userCount"));

    // The indicator follows; logging out brings the login page back.
    auto* indicator = find<AccountIndicator> (*editor);
    ASSERT_NE (indicator, nullptr);
    EXPECT_TRUE (indicator->getIcon().getToggleState());
    EXPECT_TRUE (indicator->getLogoutButton().isVisible());
    test::releaseMouse (indicator->getLogoutButton(), { 3, 3 });
    test::flushMessages();
    EXPECT_TRUE (selector.getLoginView().isVisible());
    EXPECT_FALSE (selector.getAccountPanel().isVisible());
    EXPECT_EQ (layout().visibleColumns.get() & AccountViewSelector::downloadStatusColumnBit, 0);
    EXPECT_FALSE (indicator->getIcon().getToggleState());
    EXPECT_TRUE (indicator->getLoginButton().isVisible());
}

TEST_F (LoginViewTest, ABusyLibraryBlocksSigningInAndTheAutomaticSignIn)
{
    // A good reply is ready, so a login sent by mistake would succeed and leave a request for the
    // check further down.
    server.setReply (StoreAccount::loginPath, loginOk());
    auto& page = openAccountTab().getLoginView();
    auto source = library->getSources().front();
    source->setStatusBits (SourceStatus::Scanning, true);
    // Setting the bit does not reach the page here by itself; the change message does, once the
    // flush has delivered it.
    library->sendChangeMessage();
    test::flushMessages();

    EXPECT_TRUE (page.getLoginBlocked().isVisible());
    EXPECT_FALSE (page.getSignInButton().isVisible());
    EXPECT_FALSE (page.getSignInButton().isEnabled());
    EXPECT_EQ (page.getSignInButton().getTooltip(), "Cannot sign in whilst analysis ongoing");
    EXPECT_EQ (page.getUsernameBox().getStatus(), EntryBox::disabled);
    EXPECT_FALSE (page.getRememberToggle().isEnabled());

    // A page opened now with a remembered login only fills the fields.
    closeEditor();
    {
        const juce::ScopedLock sl (account().getLock());
        account().setRememberMeFlag (true);
    }
    account().setUsername ("me@example.com");
    account().setPassword ("secret");
    openEditor();
    layout().leftPanelContent = "AccountView";
    test::flushMessages();
    auto* again = find<LoginView> (*editor);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getPasswordBox().getText(), "secret");
    EXPECT_FALSE (again->isAwaitingReply());
    EXPECT_TRUE (server.requestsTo (StoreAccount::loginPath).empty());

    // The scanning bit was set by hand, so it is cleared by hand as well, along with any other
    // busy bits, before the page is told.
    actions().stopAnalysis();
    for (auto& s : library->getSources())
        s->setStatusBits (SourceStatus::busyMask, false);
    library->sendChangeMessage();
    test::flushMessages();
    EXPECT_FALSE (again->getLoginBlocked().isVisible());
    EXPECT_TRUE (again->getSignInButton().isEnabled());
    EXPECT_EQ (again->getSignInButton().getTooltip(), "Sign in");
}

TEST_F (LoginViewTest, TheLoginPageLayoutFollowsItsHeight)
{
    LoginView page;
    ActionComponent::setActionsAndInit (page, nullptr);
    page.setSize (303, 449);
    // With 20 at either side, a width of 303 leaves 303 - 40 = 263 for the boxes and buttons. The
    // create button ends at 383 + 46 = 429, which is 20 above the bottom edge of 449.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &page.getUsernameBox(), { 20, 52, 263, 36 } },
        { &page.getPasswordBox(), { 20, 98, 263, 36 } },
        { &page.getRememberToggle(), { 17, 154, 105, 15 } },
        { &page.getSignInButton(), { 20, 189, 263, 46 } },
        { &page.getForgotPassword(), { 86, 265, 135, 15 } },
        { &page.getCreateAccountButton(), { 20, 383, 263, 46 } },
    };
    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // A page too low cuts the controls off and does not move them up: Sign In still starts at 189
    // and keeps 200 - 189 = 11 of its 46, while the create button has no room left.
    page.setSize (303, 200);
    EXPECT_EQ (page.getSignInButton().getBounds(), juce::Rectangle<int> (20, 189, 263, 11));
    EXPECT_EQ (page.getCreateAccountButton().getHeight(), 0);
}

TEST_F (LoginViewTest, TheAccountIndicatorPlacesItsLinkByWidth)
{
    AccountIndicator indicator;
    ActionComponent::setActionsAndInit (indicator, nullptr);
    indicator.setSize (348, 25);
    EXPECT_EQ (indicator.getLoginButton().getBounds(), juce::Rectangle<int> (32, 4, 173, 16));
    // The link of the wide case would end at 32 + 173 = 205, beyond this width, so a shorter one
    // takes its place.
    indicator.setSize (200, 25);
    EXPECT_EQ (indicator.getLoginButton().getBounds(), juce::Rectangle<int> (32, 4, 31, 16));

    loginDirectly();
    // 200 characters, far more than fit in a width of 150, so the name must give way to the logout
    // link.
    account().setUsername (juce::String::repeatedString ("long name ", 20));
    test::flushMessages();
    indicator.setSize (150, 25);
    EXPECT_FALSE (indicator.isNameShown());
    EXPECT_EQ (indicator.getLogoutButton().getBounds(), juce::Rectangle<int> (32, 4, 37, 15));
}

} // namespace vexa
