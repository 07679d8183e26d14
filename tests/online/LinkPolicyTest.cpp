/*
 * Checks which addresses may be contacted, at three levels: LinkPolicy::isAllowed on the bare
 * text, OnlineSettings on store hosts set through environment variables, and DownloadTransfer on
 * real requests to a local test server. The transfer test runs the message loop until its listener
 * has been told of the end, then compares the outcome and whether the target file exists. It also
 * looks at what the servers were asked, to tell a link refused beforehand from a redirect refused
 * on the way.
 */
#include "online/DownloadTransfer.h"
#include "online/LinkPolicy.h"
#include "online/OnlineSettings.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StoreTestServer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa::test
{

TEST (LinkPolicy, OnlyHttpsOrLoopbackHttpIsFollowed)
{
    const struct
    {
        const char* url;
        bool allowed;
    } cases[] = {
        { "https://packs.example/a.wav", true },
        { "HTTPS://packs.example/a.wav?sig=1", true },
        { "http://127.0.0.1:8080/a.wav", true },
        { "http://localhost/a.wav", true },
        { "http://[::1]:9/a", true },
        { "http://packs.example/a.wav", false },
        { "http://127.0.0.1.evil.example/a", false },
        { "http://user@127.0.0.2@evil.example/", false },
        { "ftp://packs.example/a.wav", false },
        { "file:///etc/passwd", false },
        { "/relative/a.wav", false },
        { "https:///no-host", false },
        { " https://packs.example/a.wav", false },
        { "https://packs.example/a b.wav", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LinkPolicy::isAllowed (c.url), c.allowed) << c.url;
}

// A host setting in clear would send the password in clear: it is refused
// for the built-in address, except on this computer.
TEST (LinkPolicy, AStoreHostInClearIsRefusedExceptOnLoopback)
{
    {
        ScopedEnvironmentVariable host { "VEXA_STORE_HOST", "http://store.example" };
        EXPECT_EQ (OnlineSettings::get (OnlineSettings::Key::storeHost), "https://www.vexa.example");
    }
    {
        // The API host has a key and a variable of its own and falls back to the same built-in
        // address.
        ScopedEnvironmentVariable host { "VEXA_STORE_API_HOST", "ftp://store.example" };
        EXPECT_EQ (OnlineSettings::get (OnlineSettings::Key::storeApiHost), "https://www.vexa.example");
    }
    {
        ScopedEnvironmentVariable host { "VEXA_STORE_HOST", "http://127.0.0.1:9" };
        EXPECT_EQ (OnlineSettings::get (OnlineSettings::Key::storeHost), "http://127.0.0.1:9");
    }
}

namespace
{
    struct Ending : DownloadTransfer::Listener
    {
        void transferFinished (DownloadTransfer&, DownloadTransfer::Outcome o) override
        {
            // The outcome is stored before done is set, so whoever sees done as true also reads
            // the final outcome.
            outcome = o;
            done = true;
        }
        std::atomic<bool> done { false };
        // It starts as succeeded, so it means nothing until done is true; the tests assert that
        // first.
        DownloadTransfer::Outcome outcome = DownloadTransfer::Outcome::succeeded;
    };
}

// Links outside the policy never reach the network, redirects to another
// scheme are refused, and a body larger than allowed or not of its declared
// size fails; the target is never left behind.
TEST (DownloadTransfer, RefusesLinksRedirectsAndBodiesOutsideTheirLimits)
{
    StoreTestServer server;
    TempFolder temp;
    const std::string body (5000, 'b');
    server.setReply ("/ok", body);
    server.setRedirect ("/to-ftp", "ftp://127.0.0.1/ok");
    server.setRedirect ("/to-ok", "/ok");
    server.setReply ("/unannounced", body, StoreTestServer::Fault::chunked);
    const auto base = server.baseUrl();
    // A server that answers in clear off this computer: never asked.
    const auto outside = StoreTestServer::startOffLoopback ("/ok", body);
    if (outside != nullptr)
        server.setRedirect ("/to-outside", outside->baseUrl().toStdString() + "/ok");

    // The first limit is the declared size and must match exactly: for the 5000-byte body 5000
    // passes, while 4999 and 6000 both fail. A declared size of 0 means none was given. The second
    // limit is the largest size allowed, so 4096 refuses the same body, and -1 sets no such bound.
    const struct
    {
        juce::String url;
        DownloadTransfer::Limits limits;
        bool succeeds;
    } cases[] = {
        { base + "/ok", {}, true },
        { base + "/ok", { 5000, -1 }, true },
        { base + "/to-ok", { 5000, -1 }, true },
        { "ftp://127.0.0.1/ok", {}, false },
        { "http://packs.example/ok", {}, false },
        { base + "/to-ftp", {}, false },
        { base + "/ok", { 4999, -1 }, false },
        { base + "/ok", { 6000, -1 }, false },
        { base + "/ok", { 0, 4096 }, false },
        // Bodies of no announced length are held to the same limits as they arrive.
        { base + "/unannounced", { 5000, -1 }, true },
        { base + "/unannounced", { 4999, -1 }, false },
        { base + "/unannounced", { 6000, -1 }, false },
        { base + "/unannounced", { 0, 4096 }, false },
    };

    std::vector<std::pair<juce::String, bool>> more;
    if (outside != nullptr)
        more = { { outside->baseUrl() + "/ok", false }, { base + "/to-outside", false } };

    for (const auto& c : cases)
    {
        const auto target = temp / "target.bin";
        // A file left by the case before would be taken for the result of this one.
        target.deleteFile();
        // Declared before the transfer that refers to it, so it is destroyed after it.
        Ending ending;
        DownloadTransfer transfer (c.url, target, ending, c.limits);
        ASSERT_TRUE (runMessageLoopUntil ([&ending] { return ending.done.load(); }, 20000)) << c.url;
        EXPECT_EQ (ending.outcome == DownloadTransfer::Outcome::succeeded, c.succeeds) << c.url << " " << c.limits.declaredBytes;
        EXPECT_EQ (target.existsAsFile(), c.succeeds) << c.url;
    }
    // One request shows that the first link was followed and only its redirect was refused.
    EXPECT_EQ (server.requestsTo ("/to-ftp").size(), 1u);

    for (const auto& [url, succeeds] : more)
    {
        const auto target = temp / "target.bin";
        target.deleteFile();
        Ending ending;
        DownloadTransfer transfer (url, target, ending);
        ASSERT_TRUE (runMessageLoopUntil ([&ending] { return ending.done.load(); }, 20000)) << url;
        EXPECT_EQ (ending.outcome == DownloadTransfer::Outcome::succeeded, succeeds) << url;
        EXPECT_FALSE (target.existsAsFile()) << url;
    }
    if (outside != nullptr)
    {
        // Neither the direct link nor the redirect may have reached this server. Checking the
        // outcome alone would not show a request that was sent and then dropped.
        EXPECT_TRUE (outside->requests().empty()) << "a link in clear off this computer was followed";
    }
}

} // namespace vexa::test
