#pragma once

#include <functional>
#include <string>

namespace vexa
{

// One folder's entries by name and kind, read without opening the files.
// Paths and names are UTF-8. Any thread.
class DirectoryEntries
{
public:
    enum class Kind
    {
        other,
        folder,
        file
    };

    // Called for each entry but "." and ".." (a link as what it leads to);
    // false stops the listing.
    using OnEntry = std::function<bool (const char* name, Kind kind)>;

    // False when the folder can't be listed.
    static bool read (const std::string& folder, const OnEntry& onEntry);
    // The path of an entry of the folder.
    static std::string join (const std::string& folder, const char* name);
};

} // namespace vexa
