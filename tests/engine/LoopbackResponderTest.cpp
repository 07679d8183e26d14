/*
 * Exercises a loopback request responder over real sockets. One test sends a framed request, reads
 * the framed reply and then tries to take the same port twice; the other destroys a responder
 * while a client is still connected. The helper plays the client by hand, encoding and decoding
 * with the same frame class in both directions. Ports come from start (0) and are read back
 * through getPort().
 */
#include "engine/IpcFrame.h"
#include "engine/LoopbackResponder.h"

#include "platform/LoopbackSocket.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vexa
{

namespace
{
    // Returns the reply's payload, or a short text for the failure, so that a broken exchange
    // shows its cause in the EXPECT_EQ output.
    std::string ask (int port, const std::string& payload)
    {
        const auto socket = LoopbackSocket::connect (port, 1000);

        if (socket == LoopbackSocket::none)
            return "no connection";

        const auto request = IpcFrame::encode (payload);
        std::size_t sent = 0;
        IpcFrame frame (64);
        char buffer[64];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

        // Five seconds bound the whole exchange, so a silent responder fails the test instead of
        // hanging it.
        while (std::chrono::steady_clock::now() < deadline && frame.getState() == IpcFrame::State::incomplete)
        {
            LoopbackSocket::Wait wait { socket, sent < request.size(), false };
            LoopbackSocket::poll (&wait, 1, 100);

            if (sent < request.size())
            {
                const auto n = LoopbackSocket::send (socket, request.data() + sent, request.size() - sent);
                // A negative result counts as no progress: the loop polls and tries again. Nothing
                // is read until the whole request has gone out.
                sent += n > 0 ? (std::size_t) n : 0;
                continue;
            }

            const auto n = LoopbackSocket::receive (socket, buffer, sizeof (buffer));

            if (n == 0 || n == LoopbackSocket::failed)
                break;

            if (n > 0)
                frame.feed (buffer, (std::size_t) n);
        }

        LoopbackSocket::close (socket);
        return frame.getState() == IpcFrame::State::complete ? frame.getPayload() : "no answer";
    }
} // namespace

TEST (LoopbackResponderTest, AnswersOnItsPortWhichNoOtherListenerCanShare)
{
    LoopbackResponder responder ([] (const std::string& payload)
                                 { return std::optional<std::string> ("re:" + payload); },
                                 LoopbackResponder::Limits {});
    ASSERT_TRUE (responder.start (0));
    ASSERT_GT (responder.getPort(), 0);

    EXPECT_EQ (ask (responder.getPort(), "hello"), "re:hello");

    // On Windows only exclusive use keeps a second process off the port.
    int port = 0;
    const auto second = LoopbackSocket::listen (responder.getPort(), port);
    EXPECT_EQ (second, LoopbackSocket::none);
    LoopbackSocket::close (second);

    LoopbackResponder other ([] (const std::string&)
                             { return std::optional<std::string>(); },
                             LoopbackResponder::Limits {});
    EXPECT_FALSE (other.start (responder.getPort()));
}

TEST (LoopbackResponderTest, StopsAtOnceWithConnectionsOpen)
{
    auto responder = std::make_unique<LoopbackResponder> ([] (const std::string&)
                                                          { return std::optional<std::string>(); },
                                                          LoopbackResponder::Limits { 4, 60000, 64 });
    ASSERT_TRUE (responder->start (0));
    const auto idle = LoopbackSocket::connect (responder->getPort(), 1000);
    ASSERT_NE (idle, LoopbackSocket::none);

    const auto start = std::chrono::steady_clock::now();
    responder.reset();
    // The client has sent nothing and stays open, so this bound shows that destruction does not
    // wait for it to hang up.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5));
    LoopbackSocket::close (idle);
}

} // namespace vexa
