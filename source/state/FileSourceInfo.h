#pragma once

#include <cstdint>

namespace vexa
{

// The counts of a "filesources" row, handed to LibraryState::addSource.
struct FileSourceInfo
{
    int fileCount = 0;
    int status = 0;
    int taggedCount = 0;
    int analysedCount = 0;
    int order = 0;
    std::int64_t productId = 0;
};

} // namespace vexa
