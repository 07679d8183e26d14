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

    // Whether a file with this status should be on disk. 3 and 4 are never
    // written but may be found in old rows, and count as on disk.
    static constexpr bool isOnDisk (int32_t status) noexcept
    {
        return status == local || status == 3 || status == 4 || status == downloaded;
    }
};

} // namespace vexa
