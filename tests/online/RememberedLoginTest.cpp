/*
 * Saves a login, clears it from memory and restores it, checking each time where the password ends
 * up. StoreAccount talks to a scripted server, while a private secret service, or a memory store
 * in one test, takes the secrets. Store writes finish later than the calls that start them, so the
 * tests wait for the store before they look into it. Tests that remember a login end with a
 * logout, because they share one user name.
 */
#include "StoreFixture.h"

#include "online/OnlineSettings.h"
#include "online/SecretServiceStore.h"
#include "online/scramblePassword.h"
#include "state/DataFolder.h"
#include "state/SettingsState.h"
#include "support/LogCapture.h"
#include "support/PrivateSecretService.h"

namespace vexa
{

namespace
{
    const juce::String user = "remembered@example.com";
    // Two characters lie outside ASCII, so the password also has to survive its UTF-8 encoding on
    // the way to the store and back.
    const juce::String password = juce::String::fromUTF8 ("s3cret-P\xc3\xa4ssw\xc3\xb6rd");

    juce::String settingsText()
    {
        return SettingsState::getSettingsFile().loadFileAsString();
    }

    // Reads the attribute from disk, not from the settings object. A missing or unreadable file
    // gives a marker text, so a comparison with "" fails instead of passing by accident.
    juce::String storedPasswordAttribute()
    {
        const auto xml = juce::parseXML (SettingsState::getSettingsFile());
        return xml != nullptr ? xml->getStringAttribute ("password") : juce::String ("<no settings>");
    }

    // Every file under the folder, leaving out the keyring's own.
    juce::Array<juce::File> filesWritten (const juce::File& folder)
    {
        juce::Array<juce::File> files;

        // The whole path is matched, so a file is also left out when one of its parent folders
        // carries either name.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            if (! entry.getFile().getFullPathName().contains ("keyrings") && ! entry.getFile().getFullPathName().contains ("private-secret-service"))
                files.add (entry.getFile());

        return files;
    }

    class RememberedLoginTest : public test::StoreFixture
    {
    protected:
        void SetUp() override
        {
            // A fatal failure here makes the test framework skip the test body, so no test runs
            // without the private service.
            ASSERT_TRUE (test::PrivateSecretService::ensureRunning());
            // Saving at once makes the file on disk start without a name or password, whatever an
            // earlier test left there.
            settings->rememberMe = true;
            settings->username = juce::String();
            settings->password = juce::String();
            settings->save();
        }

        // Plays the start of a new run: after this, a name or password in the account state must
        // have come from a restore.
        void forgetInMemory (StoreAccount& account)
        {
            account.getAccount().setUsername ({});
            account.getAccount().setPassword ({});
        }

        juce::SharedResourcePointer<SettingsState> settings;
    };
}

TEST (ScrambledPassword, RoundTripsEveryCharacterAndStoresAbove255)
{
    const juce::String key = "abcdefghi";

    // Covers plain ASCII, two-byte characters, an empty text and a character outside the basic
    // plane. The empty text has to come back empty and gives the inner loop nothing to check.
    for (const auto& text : { juce::String ("hunter2"), password, juce::String(), juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9 emoji") })
    {
        // The same call works both ways: 256 scrambles and -256 with the same key undoes it.
        const auto stored = scramblePassword (text, 256, key);
        EXPECT_EQ (scramblePassword (stored, -256, key), text);

        for (auto p = stored.getCharPointer(); ! p.isEmpty();)
            EXPECT_GE ((int) p.getAndAdvance(), 256);
    }
}

TEST_F (RememberedLoginTest, RememberMeKeepsThePasswordInTheSecretStoreOnly)
{
    StoreAccount account;
    auto& state = account.getAccount();
    server.setReply (StoreAccount::loginPath, loginReply ("tok", "3600"));
    ASSERT_EQ (login (account, user, password), 1);

    // The name and password must be in the state before remembering is switched on, since that
    // pair is what the store is expected to hold.
    state.setUsername (user);
    state.setPassword (password);
    account.setRememberMe (true);
    ASSERT_TRUE (account.waitForSecretStore (20000));

    // A new SecretServiceStore asks the service directly, so the check does not depend on what the
    // account holds in memory.
    const auto kept = SecretServiceStore().lookup (user);
    EXPECT_TRUE (kept.answered);
    EXPECT_EQ (kept.secret, password);
    EXPECT_EQ (storedPasswordAttribute(), "");
    EXPECT_FALSE (settingsText().contains (password));

    // The next run finds it again.
    forgetInMemory (account);
    account.restoreSession();
    // The password comes back only while messages are delivered, so the loop has to run here. The
    // user name is expected by the same moment.
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return state.getPassword() == password; },
                                            20000));
    EXPECT_EQ (state.getUsername(), user);
    EXPECT_TRUE (account.canAutoSignIn());

    // Not remembering keeps the name in settings.xml; only logout forgets.
    account.setRememberMe (false);
    EXPECT_FALSE (account.restoreRememberedLogin());
    EXPECT_EQ (settings->username.get(), user);

    // Logout removes the entry in the background. Without the wait, the lookup could still find
    // the old secret.
    account.logout();
    ASSERT_TRUE (account.waitForSecretStore (20000));
    EXPECT_EQ (SecretServiceStore().lookup (user).secret, "");
}

// A refused login switches remembering off for the moment but does not forget the saved pair. That
// differs from setRememberMe (false), after which restoreRememberedLogin returns false.
TEST_F (RememberedLoginTest, AfterAFailedLoginTheRememberedLoginReturns)
{
    StoreAccount account;
    auto& state = account.getAccount();
    state.setUsername (user);
    state.setPassword (password);
    account.setRememberMe (true);
    ASSERT_TRUE (account.waitForSecretStore (20000));

    server.setReply (StoreAccount::loginPath, "{\"success\": false, \"msg\": \"Incorrect password\"}");
    EXPECT_EQ (login (account, user, "typed-wrong"), 4);
    // Puts the wrong password into the state, so the later check shows that the restore replaced
    // it.
    state.setPassword ("typed-wrong");
    EXPECT_FALSE (state.getRememberMe());

    // No message loop runs between this call and the checks, so the password and the flag must be
    // back when it returns.
    EXPECT_TRUE (account.restoreRememberedLogin());
    EXPECT_EQ (state.getPassword(), password);
    EXPECT_TRUE (state.getRememberMe());
    account.logout();
    ASSERT_TRUE (account.waitForSecretStore (20000));
}

TEST_F (RememberedLoginTest, AnOldScrambledPasswordMovesToTheSecretStore)
{
    const auto key = OnlineSettings::get (OnlineSettings::Key::scramblerKey);
    // Builds the value with the application's own key, since restoreSession must be able to undo
    // it.
    const auto oldForm = scramblePassword (password, 256, key);
    settings->username = user;
    settings->password = oldForm;
    settings->save();
    // Proves the old form is really on disk. Otherwise the empty attribute at the end would say
    // nothing about the move.
    ASSERT_EQ (storedPasswordAttribute(), oldForm);

    StoreAccount account;
    auto& state = account.getAccount();
    forgetInMemory (account);
    // Capturing starts before restoreSession so that its log line is not missed.
    const test::LogCapture captured;
    account.restoreSession();

    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return state.getPassword() == password; },
                                            20000));
    // The password may show up in the state before the store has taken it, so both the store and
    // the queued messages are finished before anything is compared.
    ASSERT_TRUE (account.waitForSecretStore (20000));
    EXPECT_TRUE (test::flushMessages());

    EXPECT_EQ (SecretServiceStore().lookup (user).secret, password);
    EXPECT_EQ (storedPasswordAttribute(), "");
    EXPECT_TRUE (captured.contains ("moved to the secret store"));
    account.logout();
    ASSERT_TRUE (account.waitForSecretStore (20000));
}

TEST_F (RememberedLoginTest, WithoutASecretStoreOnlyTheUserNameIsRemembered)
{
    settings->username = user;
    settings->password = scramblePassword (password, 256, OnlineSettings::get (OnlineSettings::Key::scramblerKey));
    settings->save();

    // Built with false, the memory store plays a secret store that cannot be used.
    StoreAccount account (std::make_unique<test::MemorySecretStore> (false));
    auto& state = account.getAccount();
    forgetInMemory (account);
    const test::LogCapture captured;
    account.restoreSession();

    // Waits for the name, because without a store no password is expected to arrive.
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return state.getUsername() == user; },
                                            20000));
    // The old scrambled password leaves settings.xml even though there is no store to move it to.
    EXPECT_EQ (storedPasswordAttribute(), "");
    EXPECT_TRUE (captured.contains ("only the user name is remembered"));
    EXPECT_FALSE (captured.contains (password));

    // Remembering again must not fall back to writing the password into settings.xml.
    state.setPassword (password);
    account.setRememberMe (true);
    ASSERT_TRUE (account.waitForSecretStore (20000));
    EXPECT_EQ (storedPasswordAttribute(), "");
    account.logout();
}

TEST_F (RememberedLoginTest, NoFileWrittenAfterALoginHoldsThePasswordOrTheToken)
{
    // Both texts are plain ASCII and unusual, so a match in a file points to a real leak and not
    // to a chance word.
    const juce::String token = "token-7f3a9c51e2";
    const juce::String secret = "pw-for-the-grep-41d7";

    StoreAccount account;
    auto& state = account.getAccount();
    server.setReply (StoreAccount::loginPath, loginReply (token.toStdString(), "3600"));
    server.setReply (StoreAccount::productsPath, "{\"success\": true, \"response\": {\"products\": [{\"id\": 1, \"post_title\": \"x\"}]}}");
    ASSERT_EQ (login (account, user, secret), 1);
    state.setUsername (user);
    state.setPassword (secret);
    account.setRememberMe (true);
    // Fetching products sends the token and handles a second reply, so files written during that
    // step are searched too.
    ASSERT_EQ (fetchProducts (account), 1);
    ASSERT_TRUE (account.waitForSecretStore (20000));

    // The search runs before logout, while the login is still remembered and the token still in
    // use. A failure prints the path of the file that matched.
    for (const auto& root : { juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                              juce::File::getSpecialLocation (juce::File::tempDirectory) })
    {
        for (const auto& file : filesWritten (root))
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            const auto text = bytes.toString();
            EXPECT_FALSE (text.contains (secret)) << file.getFullPathName();
            EXPECT_FALSE (text.contains (token)) << file.getFullPathName();
        }
    }

    account.logout();
    ASSERT_TRUE (account.waitForSecretStore (20000));
}

} // namespace vexa
