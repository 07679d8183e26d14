#include "platform/FileIdentity.h"

#include <windows.h>

namespace vexa
{

namespace
{
    // Opened for neither reading nor writing, links followed; folders too.
    HANDLE openForQuery (const juce::File& file)
    {
        return CreateFileW (file.getFullPathName().toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    }
} // namespace

std::optional<FileIdentity> FileIdentity::of (const juce::File& file)
{
    const auto handle = openForQuery (file);

    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION info {};
    const auto ok = GetFileInformationByHandle (handle, &info) != 0;
    CloseHandle (handle);

    // The volume's serial number and the file's index on it: what st_dev and
    // st_ino are elsewhere (Windows' own stat leaves the index 0).
    if (! ok)
        return std::nullopt;

    return FileIdentity { (juce::uint64) info.dwVolumeSerialNumber,
                          ((juce::uint64) info.nFileIndexHigh << 32) | (juce::uint64) info.nFileIndexLow };
}

juce::File FileIdentity::realPathOf (const juce::File& file)
{
    const auto handle = openForQuery (file);

    if (handle == INVALID_HANDLE_VALUE)
        return {};

    std::wstring path (MAX_PATH, L'\0');
    auto length = GetFinalPathNameByHandleW (handle, path.data(), (DWORD) path.size(), FILE_NAME_NORMALIZED);

    if (length >= path.size())
    {
        path.resize (length + 1);
        length = GetFinalPathNameByHandleW (handle, path.data(), (DWORD) path.size(), FILE_NAME_NORMALIZED);
    }

    CloseHandle (handle);

    if (length == 0 || length >= path.size())
        return {};

    path.resize (length);
    auto real = juce::String (path.c_str());

    // "\\?\C:\..." and "\\?\UNC\server\..." back to the ordinary forms.
    if (real.startsWith ("\\\\?\\UNC\\"))
        real = "\\\\" + real.substring (8);
    else if (real.startsWith ("\\\\?\\"))
        real = real.substring (4);

    return juce::File (real);
}

} // namespace vexa
