/*
 * Checks web requests against a local server, and URL escaping and HTML entity decoding against
 * tables of input and expected text. A request test sets a reply, and often a fault, for a path,
 * makes the request on a worker thread, then compares the returned text or what the server
 * recorded. Failure has no error code here: it shows as an empty string.
 */
#include "online/JSONRequestPOST.h"
#include "online/WebRequest.h"
#include "online/decodeHtmlEntities.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StoreTestServer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <future>

namespace vexa
{

namespace
{
    using test::StoreTestServer;
    using Fault = StoreTestServer::Fault;

    // Requests refuse the message thread: the tests make theirs elsewhere.
    template <typename Function>
    auto offMessageThread (Function&& function)
    {
        auto result = std::async (std::launch::async, std::forward<Function> (function));
        // Passing 30 seconds only records a failure. The get() below still blocks until the
        // function returns, so a function may capture the caller's locals by reference.
        EXPECT_EQ (result.wait_for (std::chrono::seconds (30)), std::future_status::ready);
        return result.get();
    }

    juce::String get (const juce::String& url, size_t bufferSize = WebRequest::defaultBufferSize)
    {
        return offMessageThread ([url, bufferSize]
                                 { WebRequest request; return request.get (url, bufferSize); });
    }
}

TEST (WebRequest, EscapesPathSegmentsAndLeavesSchemeHostAndPortAlone)
{
    // Escaping starts after the host. A plus sign stays while & and = become %26 and %3D, and the
    // two UTF-8 bytes of an accented e give two escapes, %C3%A9. Text with no scheme, or with
    // nothing after it, comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "https://packs.example/Drum Kit+1.zip", "https://packs.example/Drum%20Kit+1.zip" },
        { "http://127.0.0.1:8080/a b/c", "http://127.0.0.1:8080/a%20b/c" },
        { "https://packs.example/folder/", "https://packs.example/folder/" },
        { "https://packs.example/caf\xc3\xa9 & co=1.wav", "https://packs.example/caf%C3%A9%20%26%20co%3D1.wav" },
        { "https://packs.example/keep,$_-.*!'()", "https://packs.example/keep,$_-.*!'()" },
        { "no scheme here/a b", "no scheme here/a b" },
        { "https://", "https://" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (WebRequest::escapeUrlPath (juce::String::fromUTF8 (input)), juce::String::fromUTF8 (expected)) << input;
}

TEST (WebRequest, DecodesNamedAndDecimalEntitiesAndKeepsTheRest)
{
    EXPECT_EQ (countNamedHtmlEntities(), 85);

    // Names are case sensitive and unknown ones stay as written. So do numbers that are no
    // character: 1114112 is one past the last Unicode code point and 55296 is the first surrogate.
    // The hexadecimal form and zero vanish instead, a space or plus before the digits is accepted,
    // and an ampersand directly before another one or at the end of the text is dropped.
    const std::pair<const char*, const char*> cases[] = {
        { "Rock &amp; Roll", "Rock & Roll" },
        { "&#233;", "\xc3\xa9" },
        { "&AMP; &bogus;", "&AMP; &bogus;" },
        { "AT&T", "AT&T" },
        { "Tom & Jerry; x", "Tom & Jerry; x" },
        { "&#x41;", "" },
        { "&#0;", "" },
        { "&Agrave;&yuml;&times;&divide;&euro;&trade;&ldquo;&rsquo;", "\xc3\x80\xc3\xbf\xc3\x97\xc3\xb7\xe2\x82\xac\xe2\x84\xa2\xe2\x80\x9c\xe2\x80\x99" },
        { "&quot;&sect;&frac12;", "&quot;&sect;&frac12;" },
        { "&#1114112; &#-65; &#55296; &#99999999999999999999;", "&#1114112; &#-65; &#55296; &#99999999999999999999;" },
        { "&# 65;&#+66;", "AB" },
        { "unterminated &amp", "unterminated &amp" },
        { "lone &", "lone " },
        { "a &&amp; b", "a & b" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (decodeHtmlEntities (juce::String::fromUTF8 (input)), juce::String::fromUTF8 (expected)) << input;
}

TEST (WebRequest, AnswersEachReplyKindOrEmpty)
{
    StoreTestServer server;
    const std::string body = "{\"success\": true, \"text\": \"caf\xc3\xa9\"}";

    // An error status does not empty the reply: 404 and 500 still hand back the body. Broken JSON
    // also arrives as sent, since the text is not parsed at this level. A transfer cut short or a
    // body too large gives nothing at all, not the part received.
    const struct
    {
        Fault fault;
        const char* expected;
    } cases[] = {
        { Fault::none, body.c_str() },
        { Fault::chunked, body.c_str() },
        { Fault::status500, body.c_str() },
        { Fault::status404, body.c_str() },
        { Fault::zeroByte, body.c_str() },
        { Fault::malformedJson, "{\"success\": true, \"response\": {\"loginTo" },
        { Fault::cutShort, "" },
        { Fault::hugeBody, "" },
        { Fault::hugeChunked, "" },
    };

    for (const auto& c : cases)
    {
        server.setReply ("/reply", body, c.fault);
        EXPECT_EQ (get (server.baseUrl() + "/reply"), juce::String::fromUTF8 (c.expected)) << (int) c.fault;
    }

    EXPECT_EQ (get (StoreTestServer::refusedUrl() + "/reply"), "");
}

TEST (WebRequest, AReplyFailsWholeFromTheBufferSizeOn)
{
    StoreTestServer server;
    const size_t bufferSize = 32768;

    for (const auto fault : { Fault::none, Fault::chunked })
    {
        // With a buffer of 32768, replies of 32766 and 32767 bytes arrive whole, while 32768 and
        // 32769 give length 0 instead of a truncated text. The chunked round repeats this for a
        // reply that announces no total length in advance.
        for (const size_t size : { bufferSize - 2, bufferSize - 1, bufferSize, bufferSize + 1 })
        {
            server.setReply ("/sized", std::string (size, 'a'), fault);
            const auto reply = get (server.baseUrl() + "/sized", bufferSize);
            EXPECT_EQ ((size_t) reply.length(), size < bufferSize ? size : 0) << size << " bytes, fault " << (int) fault;
        }
    }
}

TEST (WebRequest, PostsTheBodyAsFormDataAndSendsTheTokenHeader)
{
    StoreTestServer server;
    server.setReply ("/post", "{}");
    server.setReply ("/token", "{}");
    const auto body = juce::String::fromUTF8 ("{\"email\":\"j\xc3\xb6rg@example.com\"}");

    // One WebRequest makes both calls, so this also covers reusing the object for a GET after a
    // POST.
    offMessageThread ([&]
                      {
        WebRequest request;
        request.post (server.baseUrl() + "/post", body);
        return request.getWithToken (server.baseUrl() + "/token", "abc123"); });

    const auto posts = server.requestsTo ("/post");
    ASSERT_EQ (posts.size(), 1u);
    EXPECT_EQ (posts[0].method, "POST");
    EXPECT_EQ (juce::String::fromUTF8 (posts[0].body.c_str()), body);
    EXPECT_EQ (posts[0].header ("Content-Type"), "application/x-www-form-urlencoded");
    // The length counts UTF-8 bytes, not characters: this body has 28 characters but 29 bytes,
    // because the o with the umlaut takes two.
    EXPECT_EQ (posts[0].header ("Content-Length"), std::to_string (body.getNumBytesAsUTF8()));

    const auto gets = server.requestsTo ("/token");
    ASSERT_EQ (gets.size(), 1u);
    EXPECT_EQ (gets[0].method, "GET");
    EXPECT_EQ (gets[0].header ("token"), "abc123");
}

TEST (WebRequest, OnTheMessageThreadAnswersEmptyWithoutTheNetwork)
{
    StoreTestServer server;
    server.setReply ("/reply", "{}");

    // Called directly instead of through the get() helper, which would move the work to another
    // thread and miss the case.
    WebRequest request;
    EXPECT_EQ (request.get (server.baseUrl() + "/reply"), "");
    EXPECT_EQ (request.post (server.baseUrl() + "/reply", "{}"), "");
    EXPECT_EQ (request.getWithToken (server.baseUrl() + "/reply", "t"), "");
    EXPECT_TRUE (server.requests().empty());
}

TEST (WebRequest, ACancelEndsAStalledRequestAtOnce)
{
    StoreTestServer server;
    server.setReply ("/stall", "{\"success\": true}", Fault::stall);

    std::atomic<bool> finished { false };
    JSONRequestPOST request ("Login Request Thread", WebRequest::defaultBufferSize);
    request.url = server.baseUrl() + "/stall";
    request.body = "{}";
    request.onFinished = [&finished]
    { finished = true; };

    // Before any request a cancel does nothing.
    request.webRequest.cancel();

    request.startThread();
    // Cancelling before the server has seen the request could end the thread before it ever
    // stalled, and the test would prove nothing.
    ASSERT_TRUE (server.waitForRequests ("/stall", 1));

    const auto start = juce::Time::getMillisecondCounter();
    request.cancel();

    // The checks from here on do not wait, so cancel() must return only once the thread has ended
    // and onFinished has run.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);
    EXPECT_FALSE (request.isThreadRunning());
    EXPECT_TRUE (finished.load());
    EXPECT_EQ (request.reply, "");
}

TEST (WebRequest, AStalledServerTimesOut)
{
    StoreTestServer server;
    server.setReply ("/stall", "{}", Fault::stall);
    const test::ScopedEnvironmentVariable timeout ("VEXA_REQUEST_TIMEOUT_MS", "1000");

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ (get (server.baseUrl() + "/stall"), "");
    // The bound is loose to allow for a slow machine, yet well above the 1 second limit set here
    // and below the 30 seconds the helper waits.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 15000u);
}

} // namespace vexa
