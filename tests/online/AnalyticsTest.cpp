/*
 * Checks how usage events are queued, stripped, sent and retried, against a test server that
 * environment variables put in place of the analytics and location hosts. Tests log through
 * AppAnalytics, which holds events until the user opts in, or drive an AnalyticsDestination
 * directly to watch its queue and send period. Received bodies are split back into fields and
 * compared. The location cache is one file in the data folder, shared by the tests, so the fixture
 * deletes it before and after each one.
 */
#include "online/AnalyticsDestination.h"
#include "online/AppAnalytics.h"
#include "state/DataFolder.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StoreTestServer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vexa
{

namespace
{
    using test::StoreTestServer;
    using Fault = StoreTestServer::Fault;

    // Short enough that tests aren't held up by sending, and the unit of the back-off checks:
    // eight periods are 80 ms.
    constexpr int fastPeriodMs = 10;

    std::map<juce::String, juce::String> fieldsOf (const std::string& body)
    {
        std::map<juce::String, juce::String> fields;

        // Splitting comes before unescaping, since an escaped & or = inside a value must not cut
        // it: the value a%20b%26c comes back whole as a b&c.
        for (const auto& field : juce::StringArray::fromTokens (juce::String::fromUTF8 (body.c_str()), "&", {}))
            fields[field.upToFirstOccurrenceOf ("=", false, false)] = juce::URL::removeEscapeChars (field.fromFirstOccurrenceOf ("=", false, false));

        return fields;
    }

    // Members keep the order given here, which matters because tests compare the sent JSON
    // character for character.
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        auto o = std::make_unique<juce::DynamicObject>();

        for (const auto& [name, value] : members)
            o->setProperty (name, value);

        return juce::var (o.release());
    }

    juce::File geoCache()
    {
        return getDataFolder().getChildFile (AppAnalytics::geoCacheFileName);
    }

    class AnalyticsTest : public ::testing::Test
    {
    protected:
        AnalyticsTest()
        {
            server.setReply (AnalyticsDestination::endpointPath, "{}");
            geoCache().deleteFile();
        }

        ~AnalyticsTest() override { geoCache().deleteFile(); }

        static void writeGeoCache (const juce::String& text, juce::int64 ageDays)
        {
            geoCache().replaceWithText (text);
            // The cache's age is read from the file's modification time. It is set after the text,
            // since writing would move it to now.
            geoCache().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days ((double) ageDays));
        }

        // Waits for at least count events, then returns those received since the server started,
        // not just new ones: after sentEvents (1), sentEvents (2) has the first event at index 0
        // again. On a timeout it records a failure and returns what there is, which may be fewer.
        std::vector<std::map<juce::String, juce::String>> sentEvents (size_t count)
        {
            // The start-up event's wait for the location runs on the message thread.
            EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                                    { return server.requestsTo (AnalyticsDestination::endpointPath).size() >= count; },
                                                    20000));
            std::vector<std::map<juce::String, juce::String>> events;

            for (const auto& request : server.requestsTo (AnalyticsDestination::endpointPath))
                events.push_back (fieldsOf (request.body));

            return events;
        }

        // Declared before the variables that take its address, and so destroyed after them.
        StoreTestServer server;
        test::ScopedEnvironmentVariable analyticsHost { "VEXA_ANALYTICS_HOST", server.baseUrl() };
        test::ScopedEnvironmentVariable geoHost { "VEXA_GEO_HOST", server.baseUrl() };
        test::ScopedEnvironmentVariable geoKey { "VEXA_GEO_ACCESS_KEY", "0123456789abcdef0123456789abcdef" };
    };
}

TEST (AnalyticsBody, EscapesTheParameterValuesOnly)
{
    AnalyticsDestination::Event event;
    event.userId = "12ab";
    event.parameters.set ("timeStamp", "2024-01-02T03:04:05Z");
    event.parameters.set ("version", "1.5.2");
    event.parameters.set ("eventData", juce::String::fromUTF8 ("a b&c=d caf\xc3\xa9"));
    event.parameters.set ("eventType", "Login");

    // The two ids and loggedIn come first, then the parameters in the order they were set. Values
    // are escaped as UTF-8 bytes, so the accented letter becomes %C3%A9.
    EXPECT_EQ (AnalyticsDestination::makeBody (event, "5e55", false),
               "userId=12ab&sessionId=5e55&loggedIn=false&timeStamp=2024-01-02T03%3A04%3A05Z&version=1.5.2"
               "&eventData=a%20b%26c%3Dd%20caf%C3%A9&eventType=Login");
}

TEST (AnalyticsBody, TheTimeStampIsLocalTimeWithALiteralZ)
{
    {
        // POSIX counts offsets westward, so this zone is 5 hours 30 minutes ahead of UTC.
        // Converted to UTC, the time below would be 21:34:05 on the day before, and the comparison
        // would fail.
        const test::ScopedEnvironmentVariable zone ("TZ", "XYZ-05:30");
        tzset();

        // juce::Time counts months from 0, so this is 2 January; the last argument makes it local
        // time.
        const juce::Time localMorning (2024, 0, 2, 3, 4, 5, 0, true);
        EXPECT_EQ (AppAnalytics::makeTimeStamp (localMorning), "2024-01-02T03:04:05Z");
    }

    // Run after the block, so the C library reads the zone again once the scoped variable is gone.
    tzset();
}

TEST_F (AnalyticsTest, EventsWaitForTheOptInThenGoInOrderWithoutTheUser)
{
    // A cache written today spares the location look-up.
    writeGeoCache ("{\"country_name\": \"Iceland\", \"city\": \"Reykjavik\"}", 0);
    const test::LogCapture captured;

    AppAnalytics analytics (fastPeriodMs);
    analytics.logEvent (AppAnalytics::loginEvent, object ({ { "user", "private.person@example.com" }, { "userCount", 3 } }));
    analytics.logEvent (AppAnalytics::removeLibraryEvent, object ({ { "ignored", 1 } }));
    analytics.logEvent (AppAnalytics::addCustomTagEvent, object ({ { "tagName", "Dark & Deep" }, { "tagType", "Genre" }, { "promotedFromAlias", false } }));
    // 99 matches no event type here: it is still queued and sent, but without an eventType and
    // with empty data.
    analytics.logEvent (99, object ({ { "x", 1 } }));
    EXPECT_EQ (analytics.getQueuedCount(), 4u);
    EXPECT_TRUE (server.requests().empty());

    analytics.setEnabled (true);
    const auto events = sentEvents (4);
    ASSERT_EQ (events.size(), 4u);

    EXPECT_EQ (events[0].at ("eventType"), "Login");
    // What is sent depends on the event: Login keeps userCount but loses user, and RemoveLibrary
    // loses the one field it was given.
    EXPECT_EQ (events[0].at ("eventData"), "{\"userCount\": 3}");
    EXPECT_EQ (events[1].at ("eventType"), "RemoveLibrary");
    EXPECT_EQ (events[1].at ("eventData"), "{}");
    EXPECT_EQ (events[2].at ("eventType"), "AddCustomTag");
    EXPECT_EQ (events[2].at ("eventData"), "{\"tagName\": \"Dark & Deep\", \"tagType\": \"Genre\", \"promotedFromAlias\": false}");
    EXPECT_EQ (events[3].count ("eventType"), 0u);
    EXPECT_EQ (events[3].at ("eventData"), "{}");

    for (const auto& event : events)
    {
        EXPECT_EQ (event.at ("userId"), AppAnalytics::makeUserId());
        EXPECT_EQ (event.at ("sessionId").length(), 32);
        EXPECT_EQ (event.at ("loggedIn"), "false");
        EXPECT_EQ (event.at ("version"), "1.5.2");
        EXPECT_TRUE (event.at ("timeStamp").endsWith ("Z"));
    }

    for (const auto& request : server.requests())
        EXPECT_EQ (request.body.find ("private.person"), std::string::npos);

    EXPECT_FALSE (captured.contains ("private.person"));
    EXPECT_TRUE (captured.contains ("Analytics Destination created"));
}

TEST_F (AnalyticsTest, EventsAreDroppedWhileOffAndASwitchOnStartsANewSession)
{
    writeGeoCache ("{\"country_name\": \"Iceland\", \"city\": \"Reykjavik\"}", 0);
    AppAnalytics analytics (fastPeriodMs);

    analytics.setEnabled (true);
    analytics.logEvent (AppAnalytics::downloadZipEvent, object ({ { "packId", "1" } }));
    // Waiting here gets the first event out before the switch-off, which takes the destination
    // with it.
    const auto first = sentEvents (1);

    analytics.setEnabled (false);
    EXPECT_EQ (analytics.getDestination(), nullptr);
    // Dropped at once, unlike events logged before the first opt-in, which are kept.
    analytics.logEvent (AppAnalytics::addLibraryEvent, object ({ { "librarySize", "3" } }));
    EXPECT_EQ (analytics.getQueuedCount(), 0u);

    analytics.setEnabled (true);
    analytics.logEvent (AppAnalytics::downloadAllEvent, object ({ { "packId", "2" } }));
    const auto events = sentEvents (2);

    // sentEvents returns the earlier event as well, so two in total means the one logged while off
    // was not sent.
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[1].at ("eventType"), "DownloadAll");
    EXPECT_NE (events[1].at ("sessionId"), first[0].at ("sessionId"));
}

TEST_F (AnalyticsTest, TheStartupEventWaitsForTheGeoLookUp)
{
    // The stalled reply holds the look-up open until releaseStalls. Startup is logged first but
    // needs the location, so Logout overtakes it.
    server.setReply ("/check", "{\"country_name\": \"Norway\",\n\"city\": \"Bergen\"}", Fault::stall);

    AppAnalytics analytics (fastPeriodMs);
    analytics.setCurrentTrackBPM (97.5);
    analytics.setSourceCounts (4, 2);
    analytics.setPluginFormat ("VST3");
    analytics.setEnabled (true);

    analytics.logEvent (AppAnalytics::startupEvent, {});
    analytics.logEvent (AppAnalytics::logoutEvent, object ({ { "user", "someone@example.com" } }));

    auto events = sentEvents (1);
    EXPECT_EQ (events[0].at ("eventType"), "Logout");
    EXPECT_EQ (events[0].at ("eventData"), "{}");
    EXPECT_FALSE (analytics.isGeoKnown());

    server.releaseStalls();
    events = sentEvents (2);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[1].at ("eventType"), "Startup");

    const auto data = juce::JSON::parse (events[1].at ("eventData"));
    EXPECT_EQ (data["country"].toString(), "Norway");
    EXPECT_EQ (data["city"].toString(), "Bergen");
    EXPECT_EQ (data["currentTrackBPM"].toString(), "97.50");
    EXPECT_EQ (data["pluginFormat"].toString(), "VST3");
    EXPECT_EQ (data["sourcesCount"].toString(), "4");
    EXPECT_EQ (data["purchasesCount"].toString(), "2");
    EXPECT_EQ (data["TLVersion"].toString(), "1.5.2");

    const auto lookups = server.requestsTo ("/check");
    ASSERT_EQ (lookups.size(), 1u);
    EXPECT_EQ (lookups[0].params.find ("fields")->second, "country_name,city");
    EXPECT_EQ (lookups[0].params.find ("access_key")->second, "0123456789abcdef0123456789abcdef");
    // The reply is cached as text, not rebuilt from parsed values: its line break survives, turned
    // into \r\n by JUCE's default for writing text.
    EXPECT_EQ (geoCache().loadFileAsString(), "{\"country_name\": \"Norway\",\r\n\"city\": \"Bergen\"}");
}

TEST_F (AnalyticsTest, TheGeoCacheServesFourteenDays)
{
    // The cases sit on either side of 14 days: a cache of 13 days is used, one of 15 is looked up
    // again. A young cache that doesn't parse is looked up as well. In the last case the city is
    // null, and the country is then Unknown too, though the reply names one.
    const struct
    {
        juce::int64 ageDays;
        const char* cache;
        const char* reply;
        bool looksUp;
        const char* country;
    } cases[] = {
        { 13, "{\"country_name\": \"Chile\", \"city\": \"Arica\"}", "{\"country_name\": \"Peru\", \"city\": \"Lima\"}", false, "Chile" },
        { 15, "{\"country_name\": \"Chile\", \"city\": \"Arica\"}", "{\"country_name\": \"Peru\", \"city\": \"Lima\"}", true, "Peru" },
        { 1, "not json", "{\"country_name\": \"Peru\", \"city\": \"Lima\"}", true, "Peru" },
        { 15, "{}", "{\"country_name\": \"Peru\", \"city\": null}", true, "Unknown" },
    };

    for (const auto& c : cases)
    {
        writeGeoCache (c.cache, c.ageDays);
        const auto written = geoCache().getLastModificationTime();
        server.setReply ("/check", c.reply);
        // The server keeps its requests across cases, so only the difference belongs to this one.
        const auto lookupsBefore = server.requestsTo ("/check").size();

        AppAnalytics analytics (fastPeriodMs);
        analytics.setEnabled (true);
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return analytics.isGeoKnown(); },
                                      20000));

        EXPECT_EQ (server.requestsTo ("/check").size() - lookupsBefore, c.looksUp ? 1u : 0u) << c.ageDays;
        EXPECT_EQ (analytics.getCountry(), c.country) << c.ageDays;

        if (juce::String (c.country) == "Unknown")
        {
            EXPECT_EQ (analytics.getCity(), "Unknown");
        }

        // A rewrite keeps the cache's age.
        EXPECT_LT (std::abs (geoCache().getLastModificationTime().toMilliseconds() - written.toMilliseconds()), 2000) << c.ageDays;
    }
}

TEST_F (AnalyticsTest, AGeoCacheThatIsNoSaneFileIsLookedUpAgainAndNeverWaitedOn)
{
    server.setReply ("/check", "{\"country_name\": \"Peru\", \"city\": \"Lima\"}");

    // Opening a pipe for reading normally blocks until something opens it for writing, so reading
    // the cache without checking its type would hang. Nesting 100,000 deep can exhaust the stack
    // of a recursive parser.
    for (const bool pipe : { true, false })
    {
        SCOPED_TRACE (pipe ? "a pipe" : "arrays nested 100,000 deep");
        geoCache().deleteFile();

        if (pipe)
            ASSERT_EQ (::mkfifo (geoCache().getFullPathName().toRawUTF8(), 0600), 0);
        else
            writeGeoCache (juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000), 0);

        AppAnalytics analytics (fastPeriodMs);
        analytics.setEnabled (true);
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return analytics.isGeoKnown(); },
                                      20000));
        EXPECT_EQ (analytics.getCountry(), "Peru");
        EXPECT_EQ (geoCache().loadFileAsString(), "{\"country_name\": \"Peru\", \"city\": \"Lima\"}") << "the cache is written anew";
    }
}

TEST_F (AnalyticsTest, ARefusingHostBacksOffWithinBoundsThenRecovers)
{
    server.setReply (AnalyticsDestination::endpointPath, "busy", Fault::status500);
    const test::LogCapture captured;

    AnalyticsDestination destination ("session", fastPeriodMs);
    destination.setActive (true);

    AnalyticsDestination::Event event;
    event.userId = "u";
    event.parameters.set ("eventType", "Login");

    // Four times the limit while the host refuses, so the queue has to discard events to stay
    // within its bound.
    for (size_t i = 0; i < AnalyticsDestination::maxQueuedEvents * 4; ++i)
        destination.logEvent (event);

    EXPECT_LE (destination.getQueuedCount(), AnalyticsDestination::maxQueuedEvents);
    ASSERT_TRUE (server.waitForRequests (AnalyticsDestination::endpointPath, 3, 20000));
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return destination.getCurrentPeriodMs() >= fastPeriodMs * 8; }));
    EXPECT_TRUE (captured.contains ("Error from analytics API: 500 - busy"));

    // Once the host accepts again, the period returns to its 10 ms base.
    server.setReply (AnalyticsDestination::endpointPath, "{}");
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return destination.getCurrentPeriodMs() == fastPeriodMs; },
                                  20000));
}

TEST_F (AnalyticsTest, TheBackOffPeriodStopsAtItsCap)
{
    // Replaces the fixture's host for this test, and is declared first so that it outlasts the
    // destination.
    const test::ScopedEnvironmentVariable refusing ("VEXA_ANALYTICS_HOST", StoreTestServer::refusedUrl());
    // From just over half the cap, a doubled period would overshoot, so landing on exactly
    // maxPeriodMs shows it is held there.
    AnalyticsDestination destination ("session", AnalyticsDestination::maxPeriodMs / 2 + 1);
    destination.setActive (true);

    AnalyticsDestination::Event event;
    event.userId = "u";
    destination.logEvent (event);

    EXPECT_TRUE (test::waitUntil ([&]
                                  { return destination.getCurrentPeriodMs() == AnalyticsDestination::maxPeriodMs; },
                                  20000));
    destination.setActive (false);
}

// A destination going (the last instance closing) sends what is queued, a
// just-logged shut-down event among it, at once rather than after its period,
// and stops trying at the first failure: the closing instance waits for those
// sends, not for the period.
TEST_F (AnalyticsTest, AGoingDestinationSendsItsQueueAtOnceAndStopsAtTheFirstFailure)
{
    // Three times the 20 second wait below, so the queued events can't go out merely because the
    // period ended.
    constexpr int longPeriodMs = 60000;

    for (const bool refusing : { false, true })
    {
        const auto before = server.requestsTo (AnalyticsDestination::endpointPath).size();
        server.setReply (AnalyticsDestination::endpointPath, refusing ? "busy" : "{}", refusing ? Fault::status500 : Fault::none);

        {
            // Destroyed at the end of this block, which is the step under test: the requests are
            // read only after its last sends.
            AnalyticsDestination destination ("session", longPeriodMs);
            destination.setActive (true);

            AnalyticsDestination::Event event;
            event.userId = "u";
            event.parameters.set ("eventType", "Login");
            destination.logEvent (event);
            ASSERT_TRUE (server.waitForRequests (AnalyticsDestination::endpointPath, before + 1, 20000));

            // Queued behind the period the first send began.
            event.parameters.set ("eventType", "Shutdown");
            destination.logEvent (event);
            destination.logEvent (event);
        }

        const auto requests = server.requestsTo (AnalyticsDestination::endpointPath);

        // Refused, what failed is tried once more at most and the rest are lost.
        if (refusing)
        {
            EXPECT_LE (requests.size() - before, 2u);
            continue;
        }

        // Login, then the two Shutdown events sent as the destination went.
        ASSERT_EQ (requests.size() - before, 3u);
        EXPECT_EQ (fieldsOf (requests.back().body)["eventType"], "Shutdown");
    }
}

} // namespace vexa
