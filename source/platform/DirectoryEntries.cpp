/*
 * Lists one folder through opendir and readdir, handing each name and its kind to the caller's
 * callback until the entries end or the callback returns false. The kind comes from the entry's
 * own type where the file system gives one, and from a stat of the joined path for links and
 * unknown types.
 */
#include "platform/DirectoryEntries.h"

#include <dirent.h>
#include <sys/stat.h>

namespace vexa
{

namespace
{
    // Directory entries are read by name and type, without a stat for each file;
    // links and entries of unknown type are looked at once.
    DirectoryEntries::Kind kindOf (const std::string& folder, const dirent& entry)
    {
        using Kind = DirectoryEntries::Kind;

        if (entry.d_type == DT_DIR)
            return Kind::folder;

        if (entry.d_type == DT_REG)
            return Kind::file;

        if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
            return Kind::other;

        struct stat info;

        // stat follows links, so a link to a folder counts as a folder. A link that leads nowhere
        // fails here and becomes other.
        if (stat (DirectoryEntries::join (folder, entry.d_name).c_str(), &info) != 0)
            return Kind::other;

        return S_ISDIR (info.st_mode) ? Kind::folder : (S_ISREG (info.st_mode) ? Kind::file : Kind::other);
    }

    bool isDotEntry (const char* name)
    {
        return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
    }
} // namespace

bool DirectoryEntries::read (const std::string& folder, const OnEntry& onEntry)
{
    auto* dir = opendir (folder.c_str());

    if (dir == nullptr)
        return false;

    while (auto* entry = readdir (dir))
    {
        if (isDotEntry (entry->d_name))
            continue;

        if (! onEntry (entry->d_name, kindOf (folder, *entry)))
            break;
    }

    closedir (dir);
    // A listing the callback stopped early still counts as read.
    return true;
}

std::string DirectoryEntries::join (const std::string& folder, const char* name)
{
    return folder + "/" + name;
}

} // namespace vexa
