#pragma once

#include "platform/LoopbackSocket.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace vexa
{

// A listening socket on 127.0.0.1 that answers one framed message per
// connection (IpcFrame) and then closes it. One thread ("JUCE IPC server")
// serves every connection with non-blocking sockets, so a peer can cost at
// most one of a fixed number of slots and the bytes of one bounded frame: a
// connection is closed after its answer, after its first frame that gets no
// answer, after a bad header, or when it has not finished its frame within
// its lifetime; connections beyond the slots are closed at once. Start and
// destroy on one thread; the answer function runs on the server's thread.
class LoopbackResponder : private juce::Thread
{
public:
    // Gives the answer to a complete frame's payload, or nothing to close
    // the connection without one.
    using AnswerFunction = std::function<std::optional<std::string> (const std::string& payload)>;

    struct Limits
    {
        int maxConnections = 16;
        int connectionLifetimeMs = 2000;
        std::size_t maxPayloadBytes = 64;
    };

    LoopbackResponder (AnswerFunction answer, Limits limits);
    ~LoopbackResponder() override;

    // Binds 127.0.0.1:port (0: a free port of the system's choice), listens
    // and starts serving. False when the port can't be had.
    bool start (int port);

    bool isListening() const noexcept { return listenerSocket != LoopbackSocket::none; }

    // The bound port while listening, else 0.
    int getPort() const noexcept { return boundPort; }

private:
    struct Connection;

    void run() override;
    void acceptWaitingConnections (std::vector<Connection>& connections);
    bool serve (Connection& connection);   // false when done with it
    void stop();

    const AnswerFunction answer;
    const Limits limits;
    LoopbackSocket::Handle listenerSocket = LoopbackSocket::none;
    int boundPort = 0;
    LoopbackSocket::Handle wakeUp[2] { LoopbackSocket::none, LoopbackSocket::none };

    JUCE_DECLARE_NON_COPYABLE (LoopbackResponder)
};

} // namespace vexa
