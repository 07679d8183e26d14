#include "support/StoreTestServer.h"
#include "support/TestHelpers.h"
#include "ui/online/CoverCache.h"
#include "ui/online/CoverLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace vexa::test
{

namespace
{
    std::string png (int side)
    {
        juce::Image image (juce::Image::RGB, side, side, true);
        juce::Graphics (image).fillAll (juce::Colours::orange);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }
} // namespace

// Every thread that allocates takes a heap arena the process keeps, so the
// loader starts its threads with the first cover asked, not when an instance
// that may show none makes it.
TEST (CoverLoader, StartsNoThreadUntilACoverIsAsked)
{
    const auto threads = []
    {
        return std::distance (std::filesystem::directory_iterator ("/proc/self/task"), std::filesystem::directory_iterator());
    };
    const auto before = threads();
    CoverLoader loader;
    EXPECT_EQ (threads(), before);
    EXPECT_TRUE (loader.waitUntilIdle (0));
    EXPECT_FALSE (loader.getCached ("Title", 64).isValid());
}

// A cover's link is checked at every hop, not only the first: the store may
// redirect it, but never past five hops, to another scheme, or to plain
// http off this computer (a server that does answer there is never asked).
// Statuses other than success and bodies past the cover's limit are refused.
TEST (CoverLoader, FollowsOnlyRedirectsThePolicyAllowsAndBoundsWhatItTakes)
{
    StoreTestServer server;
    const auto cover = png (40);
    server.setReply ("/cover.png", cover);
    server.setReply ("/missing.png", cover, StoreTestServer::Fault::status404);
    server.setReply ("/huge.png", "", StoreTestServer::Fault::hugeBody);
    for (int i = 1; i <= 6; ++i)
        server.setRedirect ("/hop" + std::to_string (i), i == 1 ? "/cover.png" : "/hop" + std::to_string (i - 1));
    server.setRedirect ("/to-ftp", "ftp://127.0.0.1:" + server.baseUrl().fromLastOccurrenceOf (":", false, false).toStdString() + "/cover.png");
    server.setRedirect ("/to-https", "https://127.0.0.1:" + server.baseUrl().fromLastOccurrenceOf (":", false, false).toStdString() + "/cover.png");

    const auto outside = StoreTestServer::startOffLoopback ("/cover.png", cover);
    if (outside != nullptr)
        server.setRedirect ("/to-outside", outside->baseUrl().toStdString() + "/cover.png");

    const struct
    {
        const char* path;
        bool taken;
    } cases[] = {
        { "/cover.png", true },
        { "/hop1", true },
        { "/hop5", true },           // five redirects
        { "/hop6", false },          // six
        { "/to-ftp", false },
        { "/to-https", false },      // another scheme, even to this computer
        { "/to-outside", false },    // plain http off this computer
        { "/missing.png", false },
        { "/huge.png", false },
    };

    CoverLoader loader;
    for (const auto& c : cases)
    {
        if (outside == nullptr && juce::String (c.path) == "/to-outside")
            continue;
        const auto title = juce::String ("Cover ") + c.path;
        CoverCache::coverFile (title).deleteFile();
        auto request = loader.load (title, server.baseUrl() + c.path, 40, [] (const juce::Image&) {});
        ASSERT_TRUE (loader.waitUntilIdle (30000)) << c.path;
        EXPECT_EQ (CoverCache::coverFile (title).existsAsFile(), c.taken) << c.path;
    }
    EXPECT_TRUE (CoverCache::getCoverThumbsFolder().findChildFiles (juce::File::findFiles, false, "*.part").isEmpty());
    flushMessages();

    if (outside != nullptr)
    {
        EXPECT_TRUE (outside->requests().empty()) << "a redirect off this computer in clear was followed";
    }
    else
        std::cout << "note: no address of this machine off loopback, so the redirect in clear was not tried" << std::endl;
}

} // namespace vexa::test
