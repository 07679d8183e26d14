#pragma once

#include <cstdint>

namespace vexa
{

// Where a sample's file stands with respect to the store. The values are
// stored in files.status, so they never change.
struct DownloadStatus
{
    enum Statuses : int32_t
    {
        notSet = 0,
        local = 1,
        remote = 5,
        downloaded = 6,
        downloading = 7
    };

    // Never written, but may be found in old rows; they count as on disk.
    static constexpr int32_t firstOldOnDisk = 3;
    static constexpr int32_t lastOldOnDisk = 4;

    // Whether a file with this status should be on disk.
    static constexpr bool isOnDisk (int32_t status) noexcept
    {
        return status == local || (status >= firstOldOnDisk && status <= lastOldOnDisk) || status == downloaded;
    }
};

} // namespace vexa
