#include "platform/LoopbackSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <vector>

namespace vexa
{

namespace
{
    // Winsock is started once for the process and left running: other
    // users in the host's process may rely on it too.
    bool winsockStarted()
    {
        static const bool started = []
        {
            WSADATA data {};
            return WSAStartup (MAKEWORD (2, 2), &data) == 0;
        }();
        return started;
    }

    sockaddr_in loopback (int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((u_short) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        return address;
    }

    SOCKET toSocket (LoopbackSocket::Handle handle)
    {
        return (SOCKET) handle;
    }

    // Not inherited by children (WSA_FLAG_NO_HANDLE_INHERIT), non-blocking.
    SOCKET openSocket (int type, int protocol)
    {
        if (! winsockStarted())
            return INVALID_SOCKET;

        const auto s = WSASocketW (AF_INET, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);

        if (s == INVALID_SOCKET)
            return s;

        u_long nonBlocking = 1;

        if (ioctlsocket (s, FIONBIO, &nonBlocking) != 0)
        {
            closesocket (s);
            return INVALID_SOCKET;
        }

        return s;
    }

    bool isTryAgain (int error)
    {
        return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS;
    }
} // namespace

LoopbackSocket::Handle LoopbackSocket::listen (int port, int& boundPort)
{
    const auto s = openSocket (SOCK_STREAM, IPPROTO_TCP);

    if (s == INVALID_SOCKET)
        return none;

    // Windows' SO_REUSEADDR would let a second process bind the same port
    // and take connections meant for the first; exclusive use forbids that.
    const BOOL exclusive = TRUE;
    setsockopt (s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*> (&exclusive), sizeof (exclusive));

    auto address = loopback (port);
    int length = sizeof (address);

    if (bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (s, SOMAXCONN) != 0
        || getsockname (s, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        closesocket (s);
        return none;
    }

    boundPort = ntohs (address.sin_port);
    return (Handle) s;
}

LoopbackSocket::Handle LoopbackSocket::accept (Handle listener)
{
    for (;;)
    {
        const auto s = ::accept (toSocket (listener), nullptr, nullptr);

        if (s == INVALID_SOCKET)
        {
            const auto error = WSAGetLastError();

            if (error == WSAEINTR || error == WSAECONNRESET || error == WSAECONNABORTED)
                continue;

            return none;
        }

        // An accepted socket takes the listener's non-blocking mode; keep it
        // from children as well.
        SetHandleInformation ((HANDLE) s, HANDLE_FLAG_INHERIT, 0);
        u_long nonBlocking = 1;
        ioctlsocket (s, FIONBIO, &nonBlocking);
        return (Handle) s;
    }
}

LoopbackSocket::Handle LoopbackSocket::connect (int port, int timeoutMs)
{
    const auto s = openSocket (SOCK_STREAM, IPPROTO_TCP);

    if (s == INVALID_SOCKET)
        return none;

    const auto address = loopback (port);

    if (::connect (s, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        return (Handle) s;

    if (WSAGetLastError() == WSAEWOULDBLOCK)
    {
        WSAPOLLFD p { s, POLLWRNORM, 0 };
        int error = 0;
        int length = sizeof (error);

        // A refused connection shows as POLLERR or POLLHUP with SO_ERROR set.
        if (WSAPoll (&p, 1, timeoutMs) == 1 && (p.revents & POLLWRNORM) != 0
            && getsockopt (s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*> (&error), &length) == 0 && error == 0)
            return (Handle) s;
    }

    closesocket (s);
    return none;
}

long LoopbackSocket::receive (Handle socket, char* buffer, std::size_t size)
{
    const auto received = recv (toSocket (socket), buffer, (int) size, 0);

    if (received >= 0)
        return (long) received;

    return isTryAgain (WSAGetLastError()) ? tryAgain : failed;
}

long LoopbackSocket::send (Handle socket, const char* bytes, std::size_t size)
{
    // Windows has no SIGPIPE: a closed peer is only an error here.
    const auto sent = ::send (toSocket (socket), bytes, (int) size, 0);

    if (sent >= 0)
        return (long) sent;

    return isTryAgain (WSAGetLastError()) ? tryAgain : failed;
}

void LoopbackSocket::close (Handle socket)
{
    if (socket != none)
        closesocket (toSocket (socket));
}

int LoopbackSocket::poll (Wait* waits, std::size_t count, int timeoutMs)
{
    std::vector<WSAPOLLFD> polled (count);

    for (std::size_t i = 0; i < count; ++i)
        polled[i] = { toSocket (waits[i].socket), (SHORT) (waits[i].forWriting ? POLLWRNORM : POLLRDNORM), 0 };

    const auto ready = WSAPoll (polled.data(), (ULONG) count, timeoutMs);

    for (std::size_t i = 0; i < count; ++i)
        waits[i].ready = ready > 0 && polled[i].revents != 0;

    if (ready == SOCKET_ERROR)
        return WSAGetLastError() == WSAEINTR ? interrupted : (int) failed;

    return ready;
}

// WSAPoll waits on sockets only, never on a pipe or an event: the wake-up is
// a datagram socket on 127.0.0.1 that sends to itself.
bool LoopbackSocket::makeWakeUp (Handle (&wakeUp)[2])
{
    const auto s = openSocket (SOCK_DGRAM, IPPROTO_UDP);

    if (s == INVALID_SOCKET)
        return false;

    auto address = loopback (0);
    int length = sizeof (address);

    if (bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || getsockname (s, reinterpret_cast<sockaddr*> (&address), &length) != 0
        || ::connect (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        closesocket (s);
        return false;
    }

    wakeUp[0] = wakeUp[1] = (Handle) s;
    return true;
}

void LoopbackSocket::wake (const Handle (&wakeUp)[2])
{
    const char one = 1;
    ::send (toSocket (wakeUp[1]), &one, 1, 0);
}

void LoopbackSocket::closeWakeUp (Handle (&wakeUp)[2])
{
    if (wakeUp[0] != none)
        closesocket (toSocket (wakeUp[0]));

    wakeUp[0] = wakeUp[1] = none;
}

} // namespace vexa
