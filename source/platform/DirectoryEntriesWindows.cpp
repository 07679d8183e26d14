/*
 * Lists one folder with the Win32 find calls, converting the UTF-8 folder path to wide characters
 * on the way in and each name back to UTF-8 for the callback. The find data already holds the
 * attributes that give an entry's kind; only reparse points cost an extra open, to learn the kind
 * of their target.
 */
#include "platform/DirectoryEntries.h"

#include <juce_core/juce_core.h>

#include <windows.h>

namespace vexa
{

namespace
{
    std::wstring wide (const std::string& utf8)
    {
        return juce::String::fromUTF8 (utf8.c_str()).toWideCharPointer();
    }

    bool isDotEntry (const wchar_t* name)
    {
        return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
    }

    DirectoryEntries::Kind kindOf (DWORD attributes)
    {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return DirectoryEntries::Kind::folder;

        if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
            return DirectoryEntries::Kind::other;

        return DirectoryEntries::Kind::file;
    }
} // namespace

// Wide-character calls throughout: the narrow ones go through the ANSI code
// page and lose every name outside it.
bool DirectoryEntries::read (const std::string& folder, const OnEntry& onEntry)
{
    const auto folderWide = wide (folder);
    WIN32_FIND_DATAW found {};
    // FindExInfoBasic leaves out the short 8.3 names, which nothing here uses, and the large fetch
    // takes more entries per call to the system.
    const auto search = FindFirstFileExW ((folderWide + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                          FIND_FIRST_EX_LARGE_FETCH);

    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND; // an empty drive root has not even "."

    do
    {
        if (isDotEntry (found.cFileName))
            continue;

        auto kind = kindOf (found.dwFileAttributes);

        // A link or junction is taken as what it leads to.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        {
            // Stays other when the target can't be opened or queried, as with a link that leads
            // nowhere.
            kind = Kind::other;
            // Access 0 is enough to query attributes, and the backup flag is needed to open a
            // folder at all. Without FILE_FLAG_OPEN_REPARSE_POINT the open goes through to the
            // target.
            const auto handle = CreateFileW ((folderWide + L"\\" + found.cFileName).c_str(), 0,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);

            if (handle != INVALID_HANDLE_VALUE)
            {
                BY_HANDLE_FILE_INFORMATION target {};

                if (GetFileInformationByHandle (handle, &target) != 0)
                    kind = kindOf (target.dwFileAttributes);

                CloseHandle (handle);
            }
        }

        // The UTF-8 text belongs to a temporary string, so the name is valid during this call
        // only.
        if (! onEntry (juce::String (found.cFileName).toRawUTF8(), kind))
            break;
    } while (FindNextFileW (search, &found) != 0);

    FindClose (search);
    return true;
}

std::string DirectoryEntries::join (const std::string& folder, const char* name)
{
    // A drive root already ends in a separator: "C:\" and "a" give "C:\a".
    if (! folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        return folder + name;

    return folder + "\\" + name;
}

} // namespace vexa
