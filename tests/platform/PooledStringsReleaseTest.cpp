#include "platform/PooledStringsRelease.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <vector>

namespace vexa
{

// Names an instance pooled and no longer holds are freed when the release
// goes, not left in the pool until the framework next collects it; names
// still held stay pooled and intact.
TEST (PooledStringsRelease, NamesNoLongerHeldAreFreedAndHeldOnesKept)
{
   #if ! defined(__GLIBC__)
    GTEST_SKIP() << "the heap's count is glibc's";
   #endif
    const auto inUse = [] { return (double) mallinfo2().uordblks; };
    const juce::Identifier held ("a name the test still holds while the pool is collected");

    const auto before = inUse();
    {
        std::vector<juce::Identifier> names;
        for (int i = 0; i < 4000; ++i)
            names.emplace_back ("a name an instance pooled, number " + juce::String (i));
    }
    const auto pooled = inUse() - before;

    {
        const PooledStringsRelease release;
    }
    const auto left = inUse() - before;

    EXPECT_GE (pooled, 4000 * 48.0) << "the names were not pooled to begin with";
    EXPECT_LE (left, pooled / 8) << "of " << pooled << " bytes pooled";
    EXPECT_EQ (held.toString(), "a name the test still holds while the pool is collected");
    EXPECT_EQ (juce::Identifier ("a name the test still holds while the pool is collected"), held);
}

} // namespace vexa
