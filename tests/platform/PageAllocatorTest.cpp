#include "platform/PageAllocator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace vexa
{

namespace
{
    // The process's resident set in MiB, as the kernel counts it.
    double residentMiB()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::stod (line.substr (6)) / 1024.0;
        return -1.0;
    }
}

// Room reserved is not resident until written; the pages written are given
// back to the system the moment the array lets them go, not kept by the heap.
TEST (PageAllocator, ReservedRoomIsNotResidentAndReleasedPagesLeaveTheProcess)
{
    if (residentMiB() < 0.0)
        GTEST_SKIP() << "no /proc/self/status here";

    constexpr size_t bytes = 64u << 20;
    const auto before = residentMiB();

    PagedVector<uint8_t> block;
    block.reserve (bytes);
    EXPECT_LT (residentMiB() - before, 8.0) << "reserved only";

    block.assign (bytes, 1);
    EXPECT_GT (residentMiB() - before, 56.0) << "written";

    releaseStorage (block);
    EXPECT_EQ (block.capacity(), 0u);
    EXPECT_LT (residentMiB() - before, 8.0) << "given back";

    // Small blocks come from the heap and read back like any vector's.
    PagedString text;
    text.append ("a name");
    text += '\0';
    EXPECT_EQ (text.size(), 7u);
    EXPECT_STREQ (text.data(), "a name");
}

} // namespace vexa
