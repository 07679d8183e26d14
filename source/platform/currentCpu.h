#pragma once

namespace vexa
{

// The number of the core the calling thread is running on at this moment, or
// -1 where the system can't tell. Cheap enough to ask between short pieces
// of work.
int currentCpu() noexcept;

} // namespace vexa
