#include "hosts/CaseChildren.h"
#include "online/StoreAccount.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StoreTestServer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <iostream>

namespace vexa::test
{

// A real plug-in process (its editor on screen) fetches the data of 600
// packs from a store whose every answer takes 400 ms; its host closes the
// editor 1.5 s in. The job ends with its box: the launcher returns within a
// few seconds, the message thread never stalls, and most packs are never
// asked for. A job that went on without its box would run to its
// last pack, minutes after the close.
TEST (ClosingTheEditor, EndsTheRunningStoreJobAndItsLauncherPromptly)
{
    constexpr int packs = 600;
    StoreTestServer server;

    std::string products;
    for (int i = 0; i < packs; ++i)
        products += (i > 0 ? "," : "") + std::string ("{\"id\": ") + std::to_string (1000 + i) + ", \"post_title\": \"Pack "
                    + std::to_string (i) + "\", \"downloadable_files\": [{\"s3_link\": \"packs/p" + std::to_string (i) + ".zip\"}]}";
    server.setReply (StoreAccount::loginPath, "{\"success\": true, \"response\": {\"loginToken\": \"t\", \"loginTokenTimeout\": 3600}}");
    server.setReply (StoreAccount::productsPath, "{\"success\": true, \"response\": {\"products\": [" + products + "]}}");
    server.setReply ("/api/packcontents/",
                     "{\"rootFolder\": \"Pack\", \"contents\": [{\"filename\": \"Kick.wav\", \"filePath\": \"/Kick.wav\", "
                     "\"fileSize\": \"4\", \"s3UriLocation\": \""
                         + server.baseUrl().toStdString() + "/s/1\", \"previewUri\": \"\", \"meta\": {}, \"tags\": []}]}");
    server.setDelay (std::chrono::milliseconds (400));

    // The child's own home and temporary folder: its database is its own.
    TempFolder place;
    ScopedEnvironmentVariable tmp { "TMPDIR", (place / "tmp").getFullPathName() };
    (place / "tmp").createDirectory();
    ScopedEnvironmentVariable storeHost { "VEXA_STORE_HOST", server.baseUrl() };
    ScopedEnvironmentVariable apiHost { "VEXA_STORE_API_HOST", server.baseUrl() };
    ScopedEnvironmentVariable objectStore { "VEXA_OBJECT_STORE_HOST", server.baseUrl() };

    const auto outcomes = hostcheck::runChildren (
        { { { VEXA_EDITOR_CLOSE_PROGRAM, "--close-after-ms", "1500" }, (place / "home").getFullPathName().toStdString() } }, 1,
        std::chrono::seconds (120), (place / "logs").getFullPathName().toStdString());
    ASSERT_EQ (outcomes.size(), 1u);
    const auto& outcome = outcomes.front();
    const juce::String output (outcome.log);
    ASSERT_TRUE (outcome.passed()) << "the launcher never returned after the editor closed, or the process failed: "
                                   << outcome.describe() << "\n" << hostcheck::lastLines (outcome.log, 20);
    ASSERT_TRUE (output.contains ("RESULT ")) << output;

    const auto seconds = output.fromFirstOccurrenceOf ("returnedAfterClose=", false, false).getDoubleValue();
    const auto stallMs = output.fromFirstOccurrenceOf ("longestStallMs=", false, false).getDoubleValue();
    EXPECT_LT (seconds, 3.0) << "the job went on without its box\n" << output;
    EXPECT_LT (stallMs, 1000.0) << output;

    const auto asked = server.requestsTo ("/api/packcontents/").size();
    std::cout << output.fromFirstOccurrenceOf ("RESULT ", true, false).upToFirstOccurrenceOf ("\n", false, false)
              << " packsAsked=" << asked << " of " << packs << std::endl;
    EXPECT_LT (asked, (size_t) packs / 2) << "packs fetched after the close\n" << output;
}

} // namespace vexa::test
