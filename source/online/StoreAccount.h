#pragma once

#include "online/JSONRequestPOST.h"
#include "online/ProductListReply.h"
#include "online/SecretStore.h"
#include "online/StorePacksListener.h"
#include "online/TokenRequestGET.h"
#include "platform/MainLog.h"
#include "state/SettingsState.h"
#include "state/SharedUserAccountState.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace vexa
{

// The client of the store's account API: login, password reset, the product
// list, logout and the remembered login. One per process, held through
// juce::SharedResourcePointer; its state lives in SharedUserAccountState. The
// requests run on their own threads and call back there; everything else runs
// on the message thread unless said otherwise. A remembered password lives in
// the user's secret store, never in settings.xml.
class StoreAccount
{
public:
    StoreAccount();
    explicit StoreAccount (std::unique_ptr<SecretStore> secretStore);
    ~StoreAccount();

    // Login result codes.
    static constexpr int loginOk = 1;
    static constexpr int loginUnknownUser = 2;
    static constexpr int loginWrongPassword = 4;
    static constexpr int loginRefused = 8;
    static constexpr int loginNoReply = 16;
    // Password reset result codes.
    static constexpr int resetOk = 1;
    static constexpr int resetUnknownUser = 2;
    static constexpr int resetRefused = 4;
    static constexpr int resetNoReply = 8;

    static constexpr const char* loginPath = "/api/user/login";
    static constexpr const char* passwordResetPath = "/api/user/RecoverPassword";
    static constexpr const char* productsPath = "/api/user/products";
    static constexpr size_t loginBufferSize = 32768;
    // A large account's list is far above the small replies' buffer.
    static constexpr size_t productsBufferSize = 16 * 1024 * 1024;
    static constexpr int logoutEvent = 7;
    static constexpr const char* expiredLoginMessage = "The store's login has no lifetime left; please try again later.";

    // The addresses and bodies the login page sends.
    static juce::String getLoginUrl();
    static juce::String getPasswordResetUrl();
    static juce::String makeLoginBody (const juce::String& email, const juce::String& password);
    static juce::String makePasswordResetBody (const juce::String& email);
    // A JSON string with the standard escapes; other characters as UTF-8.
    static juce::String jsonString (const juce::String& text);

    // False, sending nothing, while the previous result is uncollected.
    // completion runs on the request thread.
    bool requestLogin (const juce::String& url, const juce::String& body, std::function<void()> completion);
    int getLoginResult();
    void cancelLogin();
    bool requestPasswordReset (const juce::String& url, const juce::String& body, std::function<void()> completion);
    int getPasswordResetResult();

    // Starts the products request unless one runs or products are known;
    // extends the token's life from now.
    void requestProducts();
    bool isRequestingProducts() const { return productsRunning.load(); }
    // After the request listeners' change message: reads the reply.
    int parseProductsResponse();
    void addRequestListener (juce::ChangeListener* listener) { apiRequests.addChangeListener (listener); }
    void removeRequestListener (juce::ChangeListener* listener) { apiRequests.removeChangeListener (listener); }
    std::vector<ProductListReply::ProductPtr> getSortedProducts (int order, bool ascending) const;

    void logout();

    // Remembered login.
    void setRememberMe (bool remember);
    bool restoreRememberedLogin();
    bool canAutoSignIn() const;
    // Any thread, once after start-up: loads the remembered login, moving a
    // password an older version left in settings.xml to the secret store.
    void restoreSession();
    // Tests: waits until the secret store's queued work is done.
    bool waitForSecretStore (int timeoutMs);

    SharedUserAccountState& getAccount() noexcept { return *account; }

    // Set once by the controller's services; may stay empty.
    void setStorePacksListener (StorePacksListener* listener);
    void setUsageEventSink (std::function<void (int, const juce::var&)> sink);

private:
    bool startPost (JSONRequestPOST& request, bool& running, const juce::String& url, const juce::String& body,
                    std::function<void()> completion);
    void storeRememberedPassword (const juce::String& user, const juce::String& password);
    void applyRestoredSession (const juce::String& user, const juce::String& password, bool movedFromSettings, bool storeAnswered);
    void notifyStorePacksChanged();
    void logEvent (int type, const juce::var& data);

    juce::SharedResourcePointer<SharedUserAccountState> account;
    juce::SharedResourcePointer<SettingsState> settings;
    juce::SharedResourcePointer<MainLog> log;

    JSONRequestPOST loginRequest { "Login Request Thread", loginBufferSize };
    JSONRequestPOST passwordResetRequest { "Password Reset Thread", loginBufferSize };
    TokenRequestGET productsRequest { "Products Request Thread", productsBufferSize };
    bool loginRunning = false;
    bool passwordResetRunning = false;
    std::atomic<bool> productsRunning { false };

    juce::ChangeBroadcaster apiRequests;
    std::unique_ptr<SecretStore> secrets;
    // Secret-store calls, in order, off the message thread.
    juce::ThreadPool secretWorker { 1 };
    // The password the secret store holds for the remembered user.
    juce::String rememberedPassword;

    juce::CriticalSection listenerLock;
    StorePacksListener* packsListener = nullptr;
    std::function<void (int, const juce::var&)> usageEventSink;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StoreAccount)
    JUCE_DECLARE_NON_COPYABLE (StoreAccount)
};

} // namespace vexa
