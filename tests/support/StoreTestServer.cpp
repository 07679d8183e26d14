/*
 * Runs a real HTTP server on its own thread and answers requests from a table of replies keyed by
 * path, with optional faults such as stalls, cut bodies and oversized downloads. The test fills
 * that table and reads back the recorded requests while the server's workers use both, so one
 * mutex guards them and one condition variable wakes either side. A handler records the request
 * and copies its reply under the lock, then delays and builds the response without it. The
 * destructor has to release stalled handlers before it stops the server and joins the thread.
 */
#include "StoreTestServer.h"

#include <httplib.h>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexa::test
{

namespace
{
    constexpr size_t chunkSize = 64 * 1024;
    constexpr const char* jsonType = "application/json";
    constexpr auto longestStall = std::chrono::seconds (60);
    constexpr size_t maxServerThreads = 48;
}

// Compares names without regard to case, as HTTP does. A missing header looks the same as an empty
// one.
std::string StoreTestServer::Request::header (const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (juce::String (key).equalsIgnoreCase (juce::String (name)))
            return value;

    return {};
}

StoreTestServer::StoreTestServer (const std::string& addressToUse)
    : server (std::make_unique<httplib::Server>()),
      address (addressToUse)
{
    const auto handle = [this] (const httplib::Request& request, httplib::Response& response)
    {
        // Counts a request until the handler returns, by whichever path. Bodies from a content
        // provider are written after that and aren't counted.
        struct InFlight
        {
            explicit InFlight (StoreTestServer& s) : server (s)
            {
                const auto now = ++server.inFlight;
                // Raises the peak without a lock. A failed exchange reloads most: with now at 3
                // the loop stores 3 over 2, but stops if another thread has stored 4 meanwhile.
                for (auto most = server.mostInFlight.load(); now > most && ! server.mostInFlight.compare_exchange_weak (most, now);)
                {
                }
            }
            ~InFlight() { --server.inFlight; }
            StoreTestServer& server;
        } counted (*this);

        Reply reply;
        std::chrono::milliseconds delay { 0 };
        {
            std::unique_lock<std::mutex> sl (lock);
            delay = replyDelay;
            recorded.push_back ({ request.method, request.path, request.body, { request.headers.begin(), request.headers.end() }, { request.params.begin(), request.params.end() } });

            if (auto found = replies.find (request.path); found != replies.end())
                reply = found->second;
            else
                reply.status = 404;

            changed.notify_all();

            // Waiting gives up the lock, so other requests and the test carry on. Once released,
            // or after longestStall, the request goes on to its ordinary reply.
            if (reply.fault == Fault::stall)
                changed.wait_for (sl, longestStall, [this]
                                  { return stallsReleased; });
        }

        if (delay.count() > 0)
            std::this_thread::sleep_for (delay);

        response.status = reply.status;
        if (! reply.location.empty())
        {
            // A redirect replaces the configured status and skips the faults below.
            response.status = 302;
            response.set_header ("Location", reply.location);
            return;
        }

        switch (reply.fault)
        {
            case Fault::status500:
                response.status = 500;
                break;
            case Fault::status404:
                response.status = 404;
                break;
            case Fault::malformedJson:
                reply.body = "{\"success\": true, \"response\": {\"loginTo";
                break;
            case Fault::zeroByte:
                // The zero byte needs the count constructor, because a plain literal would end at
                // it and add nothing.
                reply.body = reply.body + std::string (1, '\0') + "{\"more\": 1}";
                break;
            default:
                break;
        }

        if (reply.fault == Fault::cutShort)
        {
            const auto body = reply.body;
            // Promises 1000 bytes more than it sends, so a 200-byte body is announced as 1200;
            // returning false then ends the transfer early. The body is captured by value because
            // the provider runs after the handler has returned.
            response.set_content_provider (body.size() + 1000, jsonType, [body] (size_t offset, size_t, httplib::DataSink& sink)
                                           {
                if (offset == 0)
                    sink.write (body.data(), body.size());

                return false; });
            return;
        }

        if (reply.fault == Fault::trickle)
        {
            const auto body = reply.body;
            response.set_content_provider (body.size(), "application/octet-stream", [body] (size_t offset, size_t, httplib::DataSink& sink)
                                           {
                // Sends a tenth at a time, pausing before each piece but the first: 1000 bytes
                // take ten pieces and at least 540 ms. The minimum of 1 keeps a body under ten
                // bytes moving.
                const auto piece = std::max<size_t> (1, body.size() / 10);
                if (offset > 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (60));
                const auto size = std::min (piece, body.size() - offset);
                return sink.is_writable() && sink.write (body.data() + offset, size); });
            return;
        }

        if (reply.fault == Fault::vastAnnounced)
        {
            response.set_content_provider (size_t (1) << 50, "application/zip", [] (size_t, size_t length, httplib::DataSink& sink)
                                           {
                const std::string chunk (std::min (chunkSize, length), 'x');
                return sink.is_writable() && sink.write (chunk.data(), chunk.size()); });
            return;
        }

        if (reply.fault == Fault::hugeBody)
        {
            response.set_content_provider (hugeSize, "text/plain", [] (size_t offset, size_t length, httplib::DataSink& sink)
                                           {
                const std::string chunk (std::min (chunkSize, length), 'x');
                juce::ignoreUnused (offset);
                return sink.is_writable() && sink.write (chunk.data(), chunk.size()); });
            return;
        }

        if (reply.fault == Fault::hugeChunked || reply.fault == Fault::chunked)
        {
            const auto total = reply.fault == Fault::chunked ? reply.body.size() : hugeSize;
            const auto body = reply.body;
            response.set_chunked_content_provider ("text/plain", [total, body] (size_t offset, httplib::DataSink& sink)
                                                   {
                if (offset >= total)
                {
                    sink.done();
                    return true;
                }

                // A 150000-byte body goes out as 65536, 65536 and 18928 bytes, and the next call
                // ends the stream.
                const auto size = std::min (chunkSize, total - offset);
                const auto chunk = body.empty() ? std::string (size, 'x') : body.substr (offset, size);
                return sink.is_writable() && sink.write (chunk.data(), chunk.size()); });
            return;
        }

        response.set_content (reply.body, jsonType);
    };

    server->Get (".*", handle);
    server->Post (".*", handle);

    // Enough threads for a client that asks many things at once.
    server->new_task_queue = [] { return new httplib::ThreadPool (maxServerThreads); };
    port = server->bind_to_any_port (address);
    listener = std::thread ([this]
                            { server->listen_after_bind(); });

    while (! server->is_running())
        std::this_thread::yield();
}

StoreTestServer::~StoreTestServer()
{
    // A handler still stalled would keep its worker busy, and the join below would wait for it.
    releaseStalls();
    server->stop();
    listener.join();
}

juce::String StoreTestServer::baseUrl() const
{
    return "http://" + juce::String (address) + ":" + juce::String (port);
}

// Serves on the first IPv4 address that is neither loopback nor 0.0.0.0. Returns null when the
// machine has none, so the caller has to check.
std::unique_ptr<StoreTestServer> StoreTestServer::startOffLoopback (const std::string& path, const std::string& body)
{
    for (const auto& a : juce::IPAddress::getAllAddresses (false))
    {
        if (a.isIPv6 || a.address[0] == 127 || a == juce::IPAddress())
            continue;
        auto server = std::make_unique<StoreTestServer> (a.toString().toStdString());
        server->setReply (path, body);
        return server;
    }
    return nullptr;
}

juce::String StoreTestServer::refusedUrl()
{
    // A port the system handed out and that no one listens on any more.
    const auto fd = ::socket (AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind picks a free port; getsockname then writes the chosen one
    // back here.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t size = sizeof (address);
    ::bind (fd, reinterpret_cast<sockaddr*> (&address), size);
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &size);
    ::close (fd);
    return "http://127.0.0.1:" + juce::String (ntohs (address.sin_port));
}

// Changes only the body and fault: a status or redirect set earlier for the path stays in force.
void StoreTestServer::setReply (const std::string& path, const std::string& body, Fault fault)
{
    const std::lock_guard<std::mutex> sl (lock);
    auto& reply = replies[path];
    reply.body = body;
    reply.fault = fault;
}

void StoreTestServer::setStatus (const std::string& path, int status)
{
    const std::lock_guard<std::mutex> sl (lock);
    replies[path].status = status;
}

void StoreTestServer::setRedirect (const std::string& path, const std::string& location)
{
    const std::lock_guard<std::mutex> sl (lock);
    replies[path].location = location;
}

void StoreTestServer::setDelay (std::chrono::milliseconds delay)
{
    const std::scoped_lock sl (lock);
    replyDelay = delay;
}

int StoreTestServer::maxInFlight() const
{
    return mostInFlight.load();
}

// The flag is never cleared here, so stall replies requested after this no longer wait.
void StoreTestServer::releaseStalls()
{
    const std::lock_guard<std::mutex> sl (lock);
    stallsReleased = true;
    changed.notify_all();
}

std::vector<StoreTestServer::Request> StoreTestServer::requests() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return recorded;
}

std::vector<StoreTestServer::Request> StoreTestServer::requestsTo (const std::string& path) const
{
    // Filters a copy, so the lock isn't held meanwhile, and keeps the order in which requests were
    // recorded.
    std::vector<Request> result;

    for (auto& request : requests())
        if (request.path == path)
            result.push_back (request);

    return result;
}

// Counts from the server's start, not from this call: with two already recorded, a count of 2
// returns true at once. Stalled requests count as well, being recorded before they wait. False
// means the timeout passed first.
bool StoreTestServer::waitForRequests (const std::string& path, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> sl (lock);
    return changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&]
                             { return (size_t) std::count_if (recorded.begin(), recorded.end(), [&] (const Request& r)
                                                              { return r.path == path; })
                                      >= count; });
}

} // namespace vexa::test
