#pragma once

namespace vexa
{

// Lowers the calling thread to the system's background class, so that it
// never takes a core from the message thread when both are ready to run (the
// framework's own thread priorities do nothing on Linux). For housekeeping
// that may wait: it still runs whenever a core is free.
void setBackgroundPriority();

} // namespace vexa
