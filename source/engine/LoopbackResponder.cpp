#include "engine/LoopbackResponder.h"

#include "engine/IpcFrame.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexa
{

using Clock = std::chrono::steady_clock;

struct LoopbackResponder::Connection
{
    Connection (int socketToUse, Clock::time_point closeAt, std::size_t maxPayloadBytes)
        : socket (socketToUse), deadline (closeAt), frame (maxPayloadBytes) {}

    int socket;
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
    stop();
}

bool LoopbackResponder::start (int port)
{
    if (isListening())
        return true;

    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return false;

    const int reuse = 1;
    ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    socklen_t length = sizeof (address);

    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (fd, SOMAXCONN) != 0
        || ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0
        || ::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        ::close (fd);
        wakePipe[0] = wakePipe[1] = -1;
        return false;
    }

    listenerSocket = fd;
    boundPort = ntohs (address.sin_port);
    startThread();
    return true;
}

void LoopbackResponder::stop()
{
    if (! isListening())
        return;

    signalThreadShouldExit();
    const char wake = 1;
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &wake, 1);
    stopThread (-1);

    ::close (listenerSocket);
    ::close (wakePipe[0]);
    ::close (wakePipe[1]);
    listenerSocket = -1;
    wakePipe[0] = wakePipe[1] = -1;
    boundPort = 0;
}

void LoopbackResponder::run()
{
    std::vector<Connection> connections;
    connections.reserve ((std::size_t) limits.maxConnections);
    std::vector<pollfd> polled;
    polled.reserve ((std::size_t) limits.maxConnections + 2);

    while (! threadShouldExit())
    {
        polled.clear();
        polled.push_back ({ wakePipe[0], POLLIN, 0 });
        polled.push_back ({ listenerSocket, POLLIN, 0 });

        int timeoutMs = -1;
        const auto now = Clock::now();

        for (const auto& c : connections)
        {
            polled.push_back ({ c.socket, POLLIN, 0 });
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (c.deadline - now).count();
            const int leftMs = (int) juce::jlimit<long long> (0, limits.connectionLifetimeMs, left + 1);
            timeoutMs = timeoutMs < 0 ? leftMs : juce::jmin (timeoutMs, leftMs);
        }

        if (::poll (polled.data(), (nfds_t) polled.size(), timeoutMs) < 0 && errno != EINTR)
            break;

        if (polled[0].revents != 0 || threadShouldExit())
            break;

        // Connections first, so the slots they free are there for new ones.
        const auto afterPoll = Clock::now();
        std::vector<Connection> stillOpen;
        stillOpen.reserve (connections.capacity());

        for (std::size_t i = 0; i < connections.size(); ++i)
        {
            auto& connection = connections[i];
            const bool readable = polled[i + 2].revents != 0;
            const bool keep = readable ? serve (connection) : afterPoll < connection.deadline;

            if (keep && afterPoll < connection.deadline)
                stillOpen.push_back (std::move (connection));
            else
                ::close (connection.socket);
        }

        connections.swap (stillOpen);

        if (polled[1].revents != 0)
            acceptWaitingConnections (connections);
    }

    for (const auto& c : connections)
        ::close (c.socket);
}

void LoopbackResponder::acceptWaitingConnections (std::vector<Connection>& connections)
{
    for (;;)
    {
        const int fd = ::accept4 (listenerSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

        if (fd < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;

            return;
        }

        if ((int) connections.size() >= limits.maxConnections)
        {
            ::close (fd);
            continue;
        }

        connections.emplace_back (fd, Clock::now() + std::chrono::milliseconds (limits.connectionLifetimeMs),
                                  limits.maxPayloadBytes);
    }
}

bool LoopbackResponder::serve (Connection& connection)
{
    char buffer[256];

    for (;;)
    {
        const auto received = ::recv (connection.socket, buffer, sizeof (buffer), 0);

        if (received == 0)
            return false;

        if (received < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;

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
                    [[maybe_unused]] const auto sent = ::send (connection.socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                }

                return false;
        }
    }
}

} // namespace vexa
