#pragma once

#include "support/TestHelpers.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
}

namespace vexa::test
{

// The maker's web services, played by a real HTTP server on 127.0.0.1 in the
// test process: each path answers a body set by the test (JSON with its
// Content-Length), or one of the faults below. Every request is recorded.
class StoreTestServer
{
public:
    enum class Fault
    {
        none,
        status500,     // the body, with status 500
        status404,     // the body, with status 404
        stall,         // no answer until released (or the server goes)
        cutShort,      // announces more than it sends, then hangs up
        hugeBody,      // 100 MB with its length announced
        hugeChunked,   // 100 MB without a length
        chunked,       // the body without a length
        malformedJson, // a JSON object cut off
        zeroByte,      // the body, a zero byte, then more text
        vastAnnounced, // announces 1 PiB, then sends until the client leaves
        trickle        // announces the body, then sends it in ten pieces 60 ms apart
    };

    struct Request
    {
        std::string method;
        std::string path;
        std::string body;
        std::multimap<std::string, std::string> headers;
        std::multimap<std::string, std::string> params;

        std::string header (const std::string& name) const;
    };

    // On another address of this machine for a server that is not on loopback.
    explicit StoreTestServer (const std::string& address = "127.0.0.1");
    ~StoreTestServer();

    // "http://<address>:<port>"
    juce::String baseUrl() const;
    // An address on 127.0.0.1 where nothing listens.
    static juce::String refusedUrl();
    // A server on an IPv4 address of this machine off loopback, reached in
    // clear off this computer, answering path with body; null when the
    // machine has no such address.
    static std::unique_ptr<StoreTestServer> startOffLoopback (const std::string& path, const std::string& body);

    void setReply (const std::string& path, const std::string& body, Fault fault = Fault::none);
    void setStatus (const std::string& path, int status);
    // Answers the path with a 302 to location.
    void setRedirect (const std::string& path, const std::string& location);
    void releaseStalls();
    // Every reply waits this long before it is sent, as a real server's work does.
    void setDelay (std::chrono::milliseconds delay);
    // The most requests that were ever being answered at one time.
    int maxInFlight() const;

    std::vector<Request> requests() const;
    std::vector<Request> requestsTo (const std::string& path) const;
    // Waits until the path has been asked count times.
    bool waitForRequests (const std::string& path, size_t count, int timeoutMs = generousWaitMs) const;

    static constexpr size_t hugeSize = 100u * 1024u * 1024u;

private:
    struct Reply
    {
        std::string body;
        Fault fault = Fault::none;
        int status = 200;
        std::string location;
    };

    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    const std::string address;
    int port = 0;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::map<std::string, Reply> replies;
    std::vector<Request> recorded;
    bool stallsReleased = false;
    std::chrono::milliseconds replyDelay { 0 };
    std::atomic<int> inFlight { 0 }, mostInFlight { 0 };
};

} // namespace vexa::test
