#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Lets go, when it goes, of the framework's pooled names (identifiers, the
// property names of parsed JSON) that nothing holds any more. The framework
// collects its pool only as it pools new names, at most every 30 s, so the
// names an instance made stay after it is destroyed, small blocks scattered
// across the heap that keep its pages resident in the host. Declared first
// among an instance's members, so that it goes after all the others.
// Message thread.
struct PooledStringsRelease
{
    PooledStringsRelease() = default;
    ~PooledStringsRelease() { juce::StringPool::getGlobalPool().garbageCollect(); }

    PooledStringsRelease (const PooledStringsRelease&) = delete;
    PooledStringsRelease& operator= (const PooledStringsRelease&) = delete;
};

} // namespace vexa
