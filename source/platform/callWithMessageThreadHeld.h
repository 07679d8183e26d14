#pragma once

#include <functional>

namespace vexa
{

// Runs the call on this thread while the message thread is held still (the
// framework's message-manager lock), so no timer or posted call runs beside
// it. When the lock can't be had within the time limit (a message thread that
// waits on this thread, or one that no longer runs) the call runs without it
// rather than never. On the message thread, or holding the lock, it just runs.
// Any thread; for teardown that a host may start from a thread of its own.
void callWithMessageThreadHeld (const std::function<void()>& call, int timeoutMs);

} // namespace vexa
