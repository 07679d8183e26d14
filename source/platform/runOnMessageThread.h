#pragma once

#include <functional>

namespace vexa
{

// Runs the callable at once when called on the message thread, otherwise
// posts a copy of it there and returns. Any thread.
void runOnMessageThread (std::function<void()> callable);

} // namespace vexa
