#include "platform/LoopbackSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace vexa
{

namespace
{
    sockaddr_in loopback (int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        return address;
    }

    int openStream()
    {
        return ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
} // namespace

LoopbackSocket::Handle LoopbackSocket::listen (int port, int& boundPort)
{
    const int fd = openStream();

    if (fd < 0)
        return none;

    // Here it only lets a restarted process take the port out of TIME_WAIT;
    // it never lets two listen at once.
    const int reuse = 1;
    ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));

    auto address = loopback (port);
    socklen_t length = sizeof (address);

    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (fd, SOMAXCONN) != 0
        || ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        ::close (fd);
        return none;
    }

    boundPort = ntohs (address.sin_port);
    return fd;
}

LoopbackSocket::Handle LoopbackSocket::accept (Handle listener)
{
    for (;;)
    {
        const int fd = ::accept4 ((int) listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

        if (fd >= 0)
            return fd;

        if (errno != EINTR && errno != ECONNABORTED)
            return none;
    }
}

LoopbackSocket::Handle LoopbackSocket::connect (int port, int timeoutMs)
{
    const int fd = openStream();

    if (fd < 0)
        return none;

    const auto address = loopback (port);

    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        return fd;

    if (errno == EINPROGRESS)
    {
        pollfd p { fd, POLLOUT, 0 };
        int error = 0;
        socklen_t length = sizeof (error);

        if (::poll (&p, 1, timeoutMs) == 1 && ::getsockopt (fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return fd;
    }

    ::close (fd);
    return none;
}

long LoopbackSocket::receive (Handle socket, char* buffer, std::size_t size)
{
    const auto received = ::recv ((int) socket, buffer, size, 0);

    if (received >= 0)
        return (long) received;

    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? tryAgain : failed;
}

long LoopbackSocket::send (Handle socket, const char* bytes, std::size_t size)
{
    const auto sent = ::send ((int) socket, bytes, size, MSG_NOSIGNAL);

    if (sent >= 0)
        return (long) sent;

    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? tryAgain : failed;
}

void LoopbackSocket::close (Handle socket)
{
    if (socket != none)
        ::close ((int) socket);
}

int LoopbackSocket::poll (Wait* waits, std::size_t count, int timeoutMs)
{
    // Small and per call: the callers poll a few dozen sockets at most.
    std::vector<pollfd> polled (count);

    for (std::size_t i = 0; i < count; ++i)
        polled[i] = { (int) waits[i].socket, (short) (waits[i].forWriting ? POLLOUT : POLLIN), 0 };

    const auto ready = ::poll (polled.data(), (nfds_t) count, timeoutMs);

    for (std::size_t i = 0; i < count; ++i)
        waits[i].ready = ready > 0 && polled[i].revents != 0;

    if (ready < 0)
        return errno == EINTR ? interrupted : (int) failed;

    return ready;
}

bool LoopbackSocket::makeWakeUp (Handle (&wakeUp)[2])
{
    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;

    wakeUp[0] = ends[0];
    wakeUp[1] = ends[1];
    return true;
}

void LoopbackSocket::wake (const Handle (&wakeUp)[2])
{
    const char one = 1;
    [[maybe_unused]] const auto written = ::write ((int) wakeUp[1], &one, 1);
}

void LoopbackSocket::closeWakeUp (Handle (&wakeUp)[2])
{
    for (auto& end : wakeUp)
    {
        if (end != none)
            ::close ((int) end);

        end = none;
    }
}

} // namespace vexa
