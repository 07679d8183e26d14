#pragma once

namespace vexa
{

// Status bits of a library source, kept in FileSource and in the "status"
// column of "filesources".
struct SourceStatus
{
    enum Bits : int
    {
        UpToDate = 0x1,
        Scanning = 0x2,
        Tagging = 0x4,
        NeedsRefresh = 0x8,
        KeepMissing = 0x10,
        Analysing = 0x20,
        BeingAnalysed = 0x40,
        StorePack = 0x80,
        HasContent = 0x100,
        FullyDownloaded = 0x200
    };

    static constexpr int busyMask = Scanning | Tagging | Analysing;
};

} // namespace vexa
