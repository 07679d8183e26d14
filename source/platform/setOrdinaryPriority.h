#pragma once

namespace vexa
{

// Returns the calling thread to the system's ordinary class from the
// background one. For a background thread about to take locks that other
// threads share: in the background class, every busy core keeps it from
// running, and whoever waits for those locks waits with it.
void setOrdinaryPriority();

} // namespace vexa
