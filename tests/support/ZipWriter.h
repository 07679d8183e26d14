/*
 * Builds a zip archive in memory from a list of entries. One pass over the list writes each local
 * header and its data to the output, and the matching central directory record to a second stream,
 * which is appended after the last entry and followed by the end record. Tests fill the list
 * through add() or edit the public entries directly; building leaves them unchanged, so it can be
 * repeated.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vexa::test
{

// Writes zip archives byte by byte (entries stored, not compressed), so a
// test can make the hostile ones no archiver would: any entry name, a size
// that lies, a symbolic-link entry, a central directory cut short.
struct ZipWriter
{
    struct Entry
    {
        juce::String name;
        juce::MemoryBlock data;
        std::optional<juce::uint32> claimedSize; // the size the directory claims
        bool symbolicLink = false;
    };

    void add (const juce::String& name, const juce::String& text)
    {
        entries.push_back ({ name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), {}, false });
    }

    juce::MemoryBlock build (size_t cutDirectoryBy = 0) const
    {
        juce::MemoryOutputStream out;
        juce::MemoryOutputStream directory;

        for (const auto& e : entries)
        {
            // Taken before the local header goes out, because the directory record must point at
            // that header; the first entry gets 0.
            const auto offset = (juce::uint32) out.getPosition();
            const auto size = (juce::uint32) e.data.getSize();
            // A false size goes only into the uncompressed-size fields. The compressed size stays
            // true, so an entry of 5 bytes that claims 1000 still ends where the next header
            // starts.
            const auto claimed = e.claimedSize.value_or (size);
            const auto nameBytes = (juce::uint16) e.name.getNumBytesAsUTF8();

            out.writeInt (0x04034b50);
            out.writeShort (20);
            out.writeShort (0);
            out.writeShort (0);
            out.writeShort (0);
            out.writeShort (0x21);
            out.writeInt (0);
            out.writeInt ((int) size);
            out.writeInt ((int) claimed);
            out.writeShort ((short) nameBytes);
            out.writeShort (0);
            out.write (e.name.toRawUTF8(), nameBytes);
            out.write (e.data.getData(), e.data.getSize());

            directory.writeInt (0x02014b50);
            // The 3 in the high byte names Unix as the host, which is what lets a reader take the
            // upper 16 bits of the external attributes below as a file mode.
            directory.writeShort ((short) ((3 << 8) | 20));
            directory.writeShort (20);
            directory.writeShort (0);
            directory.writeShort (0);
            directory.writeShort (0);
            directory.writeShort (0x21);
            directory.writeInt (0);
            directory.writeInt ((int) size);
            directory.writeInt ((int) claimed);
            directory.writeShort ((short) nameBytes);
            directory.writeShort (0);
            directory.writeShort (0);
            directory.writeShort (0);
            directory.writeShort (0);
            directory.writeInt ((int) ((e.symbolicLink ? 0120777u : 0100644u) << 16));
            directory.writeInt ((int) offset);
            directory.write (e.name.toRawUTF8(), nameBytes);
        }

        const auto directoryOffset = (juce::uint32) out.getPosition();
        out.write (directory.getData(), directory.getDataSize());
        out.writeInt (0x06054b50);
        out.writeShort (0);
        out.writeShort (0);
        out.writeShort ((short) entries.size());
        out.writeShort ((short) entries.size());
        out.writeInt ((int) directory.getDataSize());
        out.writeInt ((int) directoryOffset);
        out.writeShort (0);

        auto block = out.getMemoryBlock();

        // The cut comes off the end of the archive: the end record is 22 bytes, so a cut of 10
        // damages only that and a larger one reaches the directory. jmin keeps the unsigned
        // subtraction from wrapping; a cut longer than the archive leaves it empty.
        if (cutDirectoryBy > 0)
            block.setSize (block.getSize() - juce::jmin (cutDirectoryBy, block.getSize()));

        return block;
    }

    std::string buildString (size_t cutDirectoryBy = 0) const
    {
        const auto block = build (cutDirectoryBy);
        // The length is passed because the archive holds zero bytes, which would end a plain C
        // string early.
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    std::vector<Entry> entries;
};

} // namespace vexa::test
