#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vexa
{

// Non-blocking TCP sockets on 127.0.0.1 and the waiting on them, one set of
// calls for every platform. Sockets are never inherited by child processes
// and never raise SIGPIPE. Any thread.
class LoopbackSocket
{
public:
    using Handle = juce::pointer_sized_int; // a 64-bit Windows socket doesn't fit an int
    static constexpr Handle none = -1;

    // Listening on 127.0.0.1:port (0: a free port of the system's choice),
    // a port no other process can listen on at the same time; none when
    // the port can't be had.
    static Handle listen (int port, int& boundPort);
    // The next waiting connection; none when no more wait.
    static Handle accept (Handle listener);
    // A connection to 127.0.0.1:port made within the time; none otherwise.
    static Handle connect (int port, int timeoutMs);

    static constexpr long tryAgain = -1; // nothing to do yet (or interrupted)
    static constexpr long failed = -2;
    // Bytes received, 0 when the peer has closed, or tryAgain / failed.
    static long receive (Handle socket, char* buffer, std::size_t size);
    // Bytes sent, or tryAgain / failed.
    static long send (Handle socket, const char* bytes, std::size_t size);
    static void close (Handle socket);

    struct Wait
    {
        Handle socket = none;
        bool forWriting = false;
        bool ready = false; // readable or writable as asked, closed or failed
    };

    static constexpr int interrupted = -1;
    // Waits up to the time (-1: no limit) for any of them. The number ready,
    // 0 when the time ran out, interrupted (-1) or failed (-2).
    static int poll (Wait* waits, std::size_t count, int timeoutMs);

    // A wake-up a poll can wait on: the first handle is waited on, wake()
    // makes it ready. Closed with closeWakeUp().
    static bool makeWakeUp (Handle (&wakeUp)[2]);
    static void wake (const Handle (&wakeUp)[2]);
    static void closeWakeUp (Handle (&wakeUp)[2]);
};

} // namespace vexa
