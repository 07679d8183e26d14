/*
 * Runs the store's login, password reset and product requests on their own threads and turns the
 * replies into account state and result codes. A caller starts a request, is told when it
 * finishes, then collects the result, which frees the slot for the next one. The account's lock
 * guards the account state and the starting and collecting of requests; a second lock guards the
 * packs listener and the event sink. Remembered passwords pass through a one-thread pool to the
 * secret store, while the user name and the remember flag stay in the settings.
 */
#include "online/StoreAccount.h"

#include "online/OnlineSettings.h"
#if JUCE_WINDOWS
#include "online/WindowsCredentialStore.h"
#else
#include "online/SecretServiceStore.h"
#endif
#include "online/decodeHtmlEntities.h"
#include "online/scramblePassword.h"

#include <limits>

namespace vexa
{

namespace
{
    constexpr int scrambleReadOffset = -256;

    // The account API lives on the store's web host; only pack contents are
    // asked of the API host.
    juce::String accountAddress (const char* path)
    {
        return OnlineSettings::get (OnlineSettings::Key::storeHost) + path;
    }

    // Seconds as a 32-bit count; a value past the range is held at its end.
    int readTimeoutSeconds (const juce::var& value)
    {
        const auto seconds = (double) value;

        // NaN and infinity have no place in the range; 0 makes the caller treat the token as
        // expired.
        if (! std::isfinite (seconds))
            return 0;

        // Clamped while still a double, because converting an out-of-range double to int is
        // undefined: 3000000000 becomes 2147483647.
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), seconds);
    }
}

StoreAccount::StoreAccount()
#if JUCE_WINDOWS
    : StoreAccount (std::make_unique<WindowsCredentialStore>())
#else
    : StoreAccount (std::make_unique<SecretServiceStore>())
#endif
{
}

StoreAccount::StoreAccount (std::unique_ptr<SecretStore> secretStore)
    : secrets (std::move (secretStore))
{
}

// Requests are cancelled first, as their callbacks may use this object. Secret jobs not yet
// started are dropped; a running one is not interrupted but waited for, up to 30 seconds, because
// it uses the store owned here.
StoreAccount::~StoreAccount()
{
    loginRequest.cancel();
    passwordResetRequest.cancel();
    productsRequest.cancel();
    secretWorker.removeAllJobs (false, 30000);
}

juce::String StoreAccount::getLoginUrl()
{
    return accountAddress (loginPath);
}

juce::String StoreAccount::getPasswordResetUrl()
{
    return accountAddress (passwordResetPath);
}

juce::String StoreAccount::jsonString (const juce::String& text)
{
    juce::String out ("\"");

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\b':
                out << "\\b";
                break;
            case '\f':
                out << "\\f";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\t':
                out << "\\t";
                break;
            default:
                if (c < 0x20)
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    out += juce::String::charToString (c);
        }
    }

    return out + "\"";
}

juce::String StoreAccount::makeLoginBody (const juce::String& email, const juce::String& password)
{
    // Both values go through jsonString, so a quote cannot end the string early: the password a"b
    // is sent as "a\"b".
    return "{\"email\":" + jsonString (email) + ",\"password\":" + jsonString (password) + "}";
}

juce::String StoreAccount::makePasswordResetBody (const juce::String& email)
{
    return "{\"email\":" + jsonString (email) + "}";
}

// Shared start of both POST requests. running stays true after the thread has ended, until the
// result is collected or a login is cancelled, so a new request cannot replace a reply nobody has
// read.
bool StoreAccount::startPost (JSONRequestPOST& request, bool& running, const juce::String& url, const juce::String& body,
                              std::function<void()> completion)
{
    const juce::ScopedLock sl (account->getLock());

    if (running)
        return false;

    // The previous run may still be returning from its callback.
    request.waitForThreadToExit (RequestThread::stopTimeoutMs);
    // All three must be in place before startThread, since the new thread works from them.
    request.url = url;
    request.body = body;
    request.onFinished = std::move (completion);
    request.startThread();
    running = true;
    return true;
}

bool StoreAccount::requestLogin (const juce::String& url, const juce::String& body, std::function<void()> completion)
{
    return startPost (loginRequest, loginRunning, url, body, std::move (completion));
}

// Call after the completion has run. The running flag and the logged-in state are cleared before
// the reply is looked at, so every outcome allows another try and only the success path stores a
// new token.
int StoreAccount::getLoginResult()
{
    const juce::ScopedLock sl (account->getLock());
    loginRunning = false;
    account->setLoggedIn (false);

    const auto json = juce::JSON::parse (loginRequest.reply);

    // An empty reply, broken JSON or JSON that is not an object ends here. The last message is
    // left as it was.
    if (json.getDynamicObject() == nullptr)
    {
        account->setRememberMeFlag (false);
        return loginNoReply;
    }

    if (ProductListReply::isTrue (json["success"]))
    {
        const auto response = json["response"];
        // A missing lifetime, or a response that is not an object, reads as 0 and so takes the
        // expired path.
        const auto timeout = readTimeoutSeconds (response["loginTokenTimeout"]);

        // A token without a lifetime is expired on arrival: a login that
        // would never count is a failure the user should hear about.
        if (timeout <= 0)
        {
            log->log ("StoreAccount:: login token lifetime " + juce::String (timeout) + "s, treated as expired");
            account->setRememberMeFlag (false);
            account->setLastMessage (expiredLoginMessage);
            return loginRefused;
        }

        account->setLogin (response["loginToken"].toString(), timeout);
        return loginOk;
    }

    // Changes the account's flag only; the saved rememberMe setting is untouched.
    account->setRememberMeFlag (false);
    const auto message = json["msg"].toString();
    account->setLastMessage (message);

    // The kind of refusal is told only by the message's wording, so these texts must match what
    // the store sends. "User with email x not found" gives loginUnknownUser, and a message with
    // neither phrase gives loginRefused.
    if (message.contains ("Incorrect password"))
        return loginWrongPassword;

    return message.contains ("User with email") ? loginUnknownUser : loginRefused;
}

void StoreAccount::cancelLogin()
{
    const juce::ScopedLock sl (account->getLock());

    if (! loginRunning)
        return;

    // No result will be collected for a cancelled login, so the flag is cleared here; otherwise
    // startPost would refuse every later one.
    loginRequest.cancel();
    loginRunning = false;
}

bool StoreAccount::requestPasswordReset (const juce::String& url, const juce::String& body, std::function<void()> completion)
{
    return startPost (passwordResetRequest, passwordResetRunning, url, body, std::move (completion));
}

// Works like getLoginResult, but leaves the logged-in state and the remember flag alone. The last
// message changes only on a refusal.
int StoreAccount::getPasswordResetResult()
{
    const juce::ScopedLock sl (account->getLock());
    passwordResetRunning = false;

    const auto json = juce::JSON::parse (passwordResetRequest.reply);

    if (json.getDynamicObject() == nullptr)
        return resetNoReply;

    if (ProductListReply::isTrue (json["success"]))
        return resetOk;

    const auto message = json["msg"].toString();
    account->setLastMessage (message);
    return message.contains ("User with email") ? resetUnknownUser : resetRefused;
}

void StoreAccount::requestProducts()
{
    const juce::ScopedLock sl (account->getLock());

    // productsRunning stays true until parseProductsResponse has read the reply, so repeated calls
    // in between do nothing.
    if (productsRunning.load() || account->hasProducts())
        return;

    productsRequest.waitForThreadToExit (RequestThread::stopTimeoutMs);
    productsRequest.url = accountAddress (productsPath);
    productsRequest.token = account->getLoginToken();
    // Runs on the request thread. The change message is delivered later on the message thread,
    // where listeners can call parseProductsResponse.
    productsRequest.onFinished = [this]
    { apiRequests.sendChangeMessage(); };
    productsRequest.startThread();
    // Setting this after the start is fine: parseProductsResponse, which clears it, needs the lock
    // held here.
    productsRunning.exchange (true);
    account->refreshTokenExpiry();
}

// Reads and applies the reply under the account lock, but notifies only after releasing it,
// because the listener lock must not be taken inside it.
int StoreAccount::parseProductsResponse()
{
    ProductListReply::Parsed parsed;
    {
        const juce::ScopedLock sl (account->getLock());
        productsRunning.exchange (false);
        parsed = ProductListReply::parse (productsRequest.reply, OnlineSettings::get (OnlineSettings::Key::storeHost));

        // A reply that does not replace the list leaves the known products as they are; its result
        // code is still returned.
        if (parsed.replacesList)
            account->setProducts (std::move (parsed.products));
    }

    if (parsed.replacesList)
    {
        account->sendChangeMessage();
        notifyStorePacksChanged();
    }

    return parsed.result;
}

std::vector<ProductListReply::ProductPtr> StoreAccount::getSortedProducts (int order, bool ascending) const
{
    return ProductListReply::sorted (account->getProducts(), order, ascending);
}

void StoreAccount::logout()
{
    auto data = std::make_unique<juce::DynamicObject>();

    {
        const juce::ScopedLock sl (account->getLock());
        // Read now, because the name is cleared further down and the event must still carry it.
        data->setProperty ("user", account->getUsername());
    }

    // Outside the account lock: the listeners' lock is taken before the
    // account's when packs change, so holding both here in the other order
    // could deadlock the two.
    logEvent (logoutEvent, juce::var (data.release()));

    {
        const juce::ScopedLock sl (account->getLock());

        account->clearLogin();

        settings->rememberMe = false;
        settings->save();
        settings->username = juce::String();
        settings->password = juce::String();
        settings->save();

        // Without this, restoreRememberedLogin could hand the old password back later in the run.
        rememberedPassword.clear();
        // The single worker runs jobs in order, so this clear comes after any store call still
        // queued and a password remembered a moment ago is forgotten too.
        secretWorker.addJob ([this]
                             {
            if (! secrets->clearAll())
                log->log ("StoreAccount:: no secret store answered; nothing to forget there"); });

        account->setUsername ({});
        account->setPassword ({});
    }

    account->sendChangeMessage();
    notifyStorePacksChanged();
}

// Turning it on saves the user name and queues the account's current password for the secret
// store, so call it once both are set. Turning it off changes only the flags; logout is what
// forgets the rest.
void StoreAccount::setRememberMe (bool remember)
{
    {
        const juce::ScopedLock sl (account->getLock());
        account->setRememberMeFlag (remember);

        if (remember)
        {
            const auto user = account->getUsername();
            const auto password = account->getPassword();
            settings->username = user;
            // Only ever emptied: the password goes to the secret store.
            settings->password = juce::String();
            settings->save();
            storeRememberedPassword (user, password);
        }

        settings->rememberMe = remember;
        settings->save();
    }

    account->sendChangeMessage();
}

void StoreAccount::storeRememberedPassword (const juce::String& user, const juce::String& password)
{
    // Kept in memory at once, so restoreRememberedLogin works before the worker is done, and for
    // this run even if no store answers.
    rememberedPassword = password;

    // User and password are captured by value because the job runs after this call has returned.
    secretWorker.addJob ([this, user, password]
                         {
        if (! secrets->store (user, password))
            log->log ("StoreAccount:: no secret store answered; only the user name is remembered"); });
}

// True when the account has a remembered login, or has just been given one. It uses the password
// in memory and so never blocks on the store; until restoreSession has delivered, that password
// may be empty.
bool StoreAccount::restoreRememberedLogin()
{
    const juce::ScopedLock sl (account->getLock());

    // Already remembered: the account's present name and password are kept.
    if (account->getRememberMe())
        return true;

    if (! settings->rememberMe.get())
        return false;

    account->setRememberMeFlag (true);
    account->setUsername (settings->username.get());
    account->setPassword (rememberedPassword);
    return true;
}

bool StoreAccount::canAutoSignIn() const
{
    const juce::ScopedLock sl (account->getLock());
    // loginRunning also covers a finished login whose result is uncollected, so no second sign-in
    // starts on top of it.
    return account->hasRememberedLogin() && ! loginRunning;
}

void StoreAccount::restoreSession()
{
    // Settings on the message thread, the secret store on its worker.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<StoreAccount> (this)]
                                     {
        auto* self = weakThis.get();

        if (self == nullptr)
            return;

        const auto user = self->settings->username.get();
        const auto oldForm = self->settings->password.get();

        // A password left in the settings is handled even with rememberMe off, so that it still
        // leaves the file.
        if (! self->settings->rememberMe.get() && oldForm.isEmpty())
            return;
        // Entities are decoded first; unscrambling the escaped text would give a different
        // password.
        const auto oldPassword = oldForm.isEmpty() ? juce::String()
                                                   : scramblePassword (decodeHtmlEntities (oldForm), scrambleReadOffset,
                                                                       OnlineSettings::get (OnlineSettings::Key::scramblerKey));

        // The job uses only copies and the store pointer. weakThis is merely passed along and is
        // tested back on the message thread, before the object is touched.
        self->secretWorker.addJob ([weakThis, secrets = self->secrets.get(), user, oldPassword]
        {
            juce::String password = oldPassword;
            bool answered = false;

            // An old password is stored under the user name; otherwise a known user is looked up.
            // With neither, answered stays false and password empty. If storing fails, password
            // still holds the old one, so this run can use it.
            if (oldPassword.isNotEmpty())
            {
                answered = secrets->store (user, oldPassword);
            }
            else if (user.isNotEmpty())
            {
                const auto found = secrets->lookup (user);
                answered = found.answered;
                password = found.secret;
            }

            juce::MessageManager::callAsync ([weakThis, user, password, moved = oldPassword.isNotEmpty(), answered]
            {
                if (auto* s = weakThis.get())
                    s->applyRestoredSession (user, password, moved, answered);
            });
        }); });
}

void StoreAccount::applyRestoredSession (const juce::String& user, const juce::String& password, bool movedFromSettings, bool storeAnswered)
{
    if (movedFromSettings)
    {
        // Read once: the old form leaves settings.xml whether or not a store took it.
        settings->password = juce::String();
        settings->save();
        log->log (storeAnswered ? "StoreAccount:: remembered password moved to the secret store"
                                : "StoreAccount:: no secret store answered; the remembered password was dropped, only the user name is remembered");
    }
    else if (! storeAnswered && user.isNotEmpty())
    {
        log->log ("StoreAccount:: no secret store answered; only the user name is remembered");
    }

    // Checked again because a logout may have come while the worker was busy; its late result is
    // then dropped.
    if (! settings->rememberMe.get())
        return;

    {
        const juce::ScopedLock sl (account->getLock());
        rememberedPassword = password;

        // A complete login entered in the meantime wins. If either half is missing both are
        // replaced, so one user's name is never paired with another's password.
        if (account->getUsername().isEmpty() || account->getPassword().isEmpty())
        {
            account->setUsername (user);
            account->setPassword (password);
            account->setRememberMeFlag (true);
        }
    }

    account->sendChangeMessage();
}

// Polls every 5 ms and returns false on timeout, leaving the jobs running. It covers the worker
// only: a result that restoreSession's job has posted to the message thread may still be
// undelivered.
bool StoreAccount::waitForSecretStore (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (secretWorker.getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

// notifyStorePacksChanged holds this lock during its call, so once this returns, no other thread
// is still calling the previous listener.
void StoreAccount::setStorePacksListener (StorePacksListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    packsListener = listener;
}

void StoreAccount::setUsageEventSink (std::function<void (int, const juce::var&)> sink)
{
    const juce::ScopedLock sl (listenerLock);
    usageEventSink = std::move (sink);
}

void StoreAccount::notifyStorePacksChanged()
{
    const juce::ScopedLock sl (listenerLock);

    if (packsListener != nullptr)
        packsListener->storePacksChanged();
}

// The sink runs with listenerLock held, so callers must not hold the account's lock. Without a
// sink the event is dropped.
void StoreAccount::logEvent (int type, const juce::var& data)
{
    const juce::ScopedLock sl (listenerLock);

    if (usageEventSink)
        usageEventSink (type, data);
}

} // namespace vexa
