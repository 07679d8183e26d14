/*
 * Sets up the real editor with its store requests sent to a local server, and offers helpers to
 * log in, open the account tab, find a component by its type and compose server replies. The
 * store, covers and settings are shared by the process, so SetUp() clears what an earlier test
 * left before it fills the database and creates the processor, and TearDown() clears the account
 * again. The editor exists only once a test opens it, for instance through openAccountTab().
 */
#pragma once

#include "controller/RecordingFakes.h"
#include "controller/StoreServices.h"
#include "online/WebPageOpener.h"
#include "state/SettingsState.h"
#include "state/SourceStatus.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StoreTestServer.h"
#include "ui/online/AccountViewSelector.h"
#include "ui/online/CoverCache.h"
#include "ui/online/CoverLoader.h"
#include "ui/online/ProductInfoView.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/support/EditorFixture.h"

namespace vexa::test
{

// The real editor of an instance whose usage events are recorded, with the
// store's web services on a local server and the store's account, covers and
// opened links reset around each test.
struct StoreViewsFixture : EditorFixture
{
    // Members are built in the order of declaration, so the server has to stay above the two
    // environment variables that take its address, and these above the shared services that may be
    // created here for the first time.
    StoreTestServer server;
    ScopedEnvironmentVariable storeHost { "VEXA_STORE_HOST", server.baseUrl() };
    ScopedEnvironmentVariable storeApiHost { "VEXA_STORE_API_HOST", server.baseUrl() };
    juce::SharedResourcePointer<StoreServices> store;
    juce::SharedResourcePointer<CoverLoader> covers;
    juce::SharedResourcePointer<SettingsState> settings;
    juce::SharedResourcePointer<DefaultLookAndFeel> lookAndFeel;
    RecordingOnlineServices online;
    juce::StringArray opened;
    // Declared after the list it fills, so the handler is removed before the list is destroyed.
    WebPageOpener::ScopedHandler browser { [this] (const juce::String& address)
                                           { opened.add (address); } };

    SharedUserAccountState& account() { return store->getAccount().getAccount(); }

    void SetUp() override
    {
        resetAccount();
        CoverCache::getCoverThumbsFolder().deleteRecursively();
        covers->clearMemoryCache();
        // As the editor fixture, without its plug-in's processor: the last
        // instance to go would stop the process's download scheduler for good.
        forgetEverything();
        // A library size of zero skips this block and leaves the database to the processor.
        if (librarySize > 0)
        {
            generated = std::make_unique<GeneratedLibrary> (folder.get(), librarySize);
            generated->keepLocalSourcesMissing();
            // The data service opens the database before the generated rows are written through a
            // separate connection. It is closed again so that the processor starts with a closed
            // service.
            ASSERT_TRUE (dataService->open (getDatabaseFile(), true));
            auto db = openDirectly (getDatabaseFile());
            generated->writeTo (db);
            dataService->close();
        }
        // The instance's store actions work on the process's scheduler, as the plug-in's do.
        online.storePacks = store->getStorePacks();
        processor = std::make_unique<TonalithPluginProcessor> (
            [this] (TonalithPluginProcessor&)
            { return std::make_unique<AppActions> (&online); },
            [] (TonalithPluginProcessor& p)
            { return new VexaWaveEditor (p, dynamic_cast<AppActions*> (p.getController())); });
    }

    void TearDown() override
    {
        // The editor goes first, so its components ask for no more covers. Held replies are
        // released before the wait, since a cover load could otherwise be waiting for one of them,
        // and the flush delivers what finished loads have posted before the account is reset.
        closeEditor();
        server.releaseStalls();
        covers->waitUntilIdle (20000);
        flushMessages();
        resetAccount();
        EditorFixture::TearDown();
    }

    void resetAccount()
    {
        {
            // The lock covers only the login and the remember-me flag and is released before the
            // name and password are set.
            const juce::ScopedLock sl (account().getLock());
            account().clearLogin();
            account().setRememberMeFlag (false);
        }
        account().setUsername ({});
        account().setPassword ({});
        // The settings hold a flag and a name of their own, which would otherwise carry over into
        // the next test.
        settings->rememberMe = false;
        settings->username = juce::String();
    }

    // Opens the editor on the account tab, with no library busy.
    AccountViewSelector& openAccountTab()
    {
        openEditor();
        // Analysis is stopped before the busy bits are cleared, as it could set them again.
        actions().stopAnalysis();
        for (auto& source : library->getSources())
            source->setStatusBits (SourceStatus::busyMask, false);
        library->sendChangeMessage();
        layout().leftPanelContent = "AccountView";
        layout().leftPanelOpen = true;
        flushMessages();
        auto* selector = find<AccountViewSelector> (*editor);
        EXPECT_NE (selector, nullptr);
        return *selector;
    }

    // Searches depth first, beginning with the root itself, and returns the first match or null.
    // When several components have the type, the one in the earliest branch wins, even if another
    // lies nearer to the root.
    template <typename Type>
    static Type* find (juce::Component& root)
    {
        if (auto* found = dynamic_cast<Type*> (&root))
            return found;
        for (auto* child : root.getChildren())
            if (auto* found = find<Type> (*child))
                return found;
        return nullptr;
    }

    static std::string loginOk() { return R"({"success": true, "response": {"loginToken": "tok", "loginTokenTimeout": 3600}})"; }

    // The texts are inserted without escaping, so a title must not contain quotes or backslashes.
    // vendors and genres are complete JSON arrays, and an empty img leaves the field out
    // altogether.
    static std::string product (int id, const std::string& title, const std::string& vendors = R"([{"name": "Label A", "url": "https://shop.example/label-a"}])",
                                const std::string& genres = R"([{"name": "House", "url": "https://shop.example/house"}])",
                                const std::string& img = {})
    {
        return "{\"id\": " + std::to_string (id) + ", \"post_title\": \"" + title + "\", \"vendors\": " + vendors
               + ", \"genres\": " + genres + (img.empty() ? std::string() : ", \"img\": \"" + img + "\"") + "}";
    }

    static std::string productsReply (const std::vector<std::string>& products)
    {
        // A comma goes in front of each entry except the first: "a" and "b" become [a,b], and an
        // empty vector gives [].
        std::string list;
        for (const auto& p : products)
            list += (list.empty() ? "" : ",") + p;
        return "{\"success\": true, \"response\": {\"products\": [" + list + "]}}";
    }

    // Logs the account in straight through the service, as another page would.
    void loginDirectly()
    {
        // Atomic because the completion callback may run on a thread other than the waiting one.
        std::atomic<bool> done { false };
        server.setReply (StoreAccount::loginPath, loginOk());
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE (store->getAccount().requestLogin (StoreAccount::getLoginUrl(), StoreAccount::makeLoginBody ("user@example.com", "pw"),
                                                       [&done]
                                                       { done = true; }));
        ASSERT_TRUE (runMessageLoopUntil ([&done]
                                          { return done.load(); },
                                          20000));
        // The callback tells only that the request has ended, so whether the login was accepted is
        // checked separately.
        ASSERT_EQ (store->getAccount().getLoginResult(), StoreAccount::loginOk);
        account().setUsername ("user@example.com");
    }

    // A JPEG of the given size, as the store serves covers.
    static std::string jpeg (int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        // The temporary Graphics is gone at the end of the statement, so drawing is finished
        // before the image is encoded.
        juce::Graphics (image).fillAll (juce::Colours::orange);
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat format;
        format.writeImageToStream (image, out);
        // The length is passed explicitly because JPEG data contains zero bytes, at which a plain
        // C string would end.
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }
};

} // namespace vexa::test
