/*
 * Serves short framed requests over loopback sockets from one thread that sleeps in a poll. start
 * opens the listener and the wake-up handles before the thread runs, and stop joins the thread
 * before it closes them, so run never loses a handle it is using. Each round of run polls the
 * wake-up, the listener and the open connections in that order, serves or drops connections, then
 * accepts new ones into the freed slots.
 */
#include "engine/LoopbackResponder.h"

#include "platform/ThreadHeapTopRelease.h"

#include "engine/IpcFrame.h"

#include <chrono>

namespace vexa
{

using Clock = std::chrono::steady_clock;

struct LoopbackResponder::Connection
{
    Connection (LoopbackSocket::Handle socketToUse, Clock::time_point closeAt, std::size_t maxPayloadBytes)
        : socket (socketToUse), deadline (closeAt), frame (maxPayloadBytes) {}

    LoopbackSocket::Handle socket;
    Clock::time_point deadline;
    IpcFrame frame;
};

LoopbackResponder::LoopbackResponder (AnswerFunction answerToUse, Limits limitsToUse)
    : juce::Thread ("JUCE IPC server"),
      answer (std::move (answerToUse)),
      limits (limitsToUse)
{
}

LoopbackResponder::~LoopbackResponder()
{
    // The thread uses this object's members, so it has to be joined before they are destroyed.
    stop();
}

bool LoopbackResponder::start (int port)
{
    if (isListening())
        return true;

    int listenedPort = 0;
    const auto listener = LoopbackSocket::listen (port, listenedPort);

    if (listener == LoopbackSocket::none)
        return false;

    if (! LoopbackSocket::makeWakeUp (wakeUp))
    {
        // listenerSocket is not set yet, so stop would return early and never close this handle.
        LoopbackSocket::close (listener);
        return false;
    }

    listenerSocket = listener;
    boundPort = listenedPort;
    startThread();
    return true;
}

void LoopbackResponder::stop()
{
    if (! isListening())
        return;

    signalThreadShouldExit();
    // With no connections the poll has no deadline to end it, so the exit flag alone could go
    // unnoticed. The flag is set first so that the woken loop finds it.
    LoopbackSocket::wake (wakeUp);
    stopThread (-1);

    LoopbackSocket::close (listenerSocket);
    LoopbackSocket::closeWakeUp (wakeUp);
    listenerSocket = LoopbackSocket::none;
    boundPort = 0;
}

void LoopbackResponder::run()
{
    // Declared first so that its destructor runs last, after the vectors have freed their memory.
    const ThreadHeapTopRelease releaseAtTheEnd;
    std::vector<Connection> connections;
    connections.reserve ((std::size_t) limits.maxConnections);
    std::vector<LoopbackSocket::Wait> polled;
    polled.reserve ((std::size_t) limits.maxConnections + 2);

    while (! threadShouldExit())
    {
        polled.clear();
        polled.push_back ({ wakeUp[0], false, false });
        polled.push_back ({ listenerSocket, false, false });

        // Negative means no deadline yet; the loop below narrows it to the nearest one.
        int timeoutMs = -1;
        const auto now = Clock::now();

        for (const auto& c : connections)
        {
            polled.push_back ({ c.socket, false, false });
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (c.deadline - now).count();
            // The cast drops fractions, so 1 is added: with 0.4 ms left, a wait of 0 would make
            // the loop spin until the deadline.
            const int leftMs = (int) juce::jlimit<long long> (0, limits.connectionLifetimeMs, left + 1);
            timeoutMs = timeoutMs < 0 ? leftMs : juce::jmin (timeoutMs, leftMs);
        }

        if (LoopbackSocket::poll (polled.data(), polled.size(), timeoutMs) == (int) LoopbackSocket::failed)
            break;

        if (polled[0].ready || threadShouldExit())
            break;

        // Connections first, so the slots they free are there for new ones.
        const auto afterPoll = Clock::now();
        std::vector<Connection> stillOpen;
        stillOpen.reserve (connections.capacity());

        for (std::size_t i = 0; i < connections.size(); ++i)
        {
            auto& connection = connections[i];
            // Entries 0 and 1 are the wake-up and the listener, so connection i is at i + 2. The
            // connections must keep their order between the poll and this loop.
            const bool readable = polled[i + 2].ready;
            const bool keep = readable ? serve (connection) : afterPoll < connection.deadline;

            // The deadline also binds readable connections, so a peer that trickles bytes gains no
            // time.
            if (keep && afterPoll < connection.deadline)
                stillOpen.push_back (std::move (connection));
            else
                LoopbackSocket::close (connection.socket);
        }

        connections.swap (stillOpen);

        if (polled[1].ready)
            acceptWaitingConnections (connections);
    }

    for (const auto& c : connections)
        LoopbackSocket::close (c.socket);
}

void LoopbackResponder::acceptWaitingConnections (std::vector<Connection>& connections)
{
    for (;;)
    {
        const auto fd = LoopbackSocket::accept (listenerSocket);

        if (fd == LoopbackSocket::none)
            return;

        if ((int) connections.size() >= limits.maxConnections)
        {
            // Closing and going on empties the queue even when every slot is taken.
            LoopbackSocket::close (fd);
            continue;
        }

        connections.emplace_back (fd, Clock::now() + std::chrono::milliseconds (limits.connectionLifetimeMs),
                                  limits.maxPayloadBytes);
    }
}

// Reads until the socket runs dry, the frame is decided or the peer ends. Only tryAgain keeps the
// connection: its partial frame stays in the IpcFrame, and the next readable round continues it.
bool LoopbackResponder::serve (Connection& connection)
{
    char buffer[256];

    for (;;)
    {
        const auto received = LoopbackSocket::receive (connection.socket, buffer, sizeof (buffer));

        if (received == 0)
            return false;

        if (received < 0)
            return received == LoopbackSocket::tryAgain;

        connection.frame.feed (buffer, (std::size_t) received);

        switch (connection.frame.getState())
        {
            case IpcFrame::State::incomplete:
                continue;

            case IpcFrame::State::invalid:
                return false;

            case IpcFrame::State::complete:
                if (const auto reply = answer (connection.frame.getPayload()))
                {
                    // A few dozen bytes into an empty socket buffer: one send.
                    const auto bytes = IpcFrame::encode (*reply);
                    [[maybe_unused]] const auto sent = LoopbackSocket::send (connection.socket, bytes.data(), bytes.size());
                }

                return false;
        }
    }
}

} // namespace vexa
