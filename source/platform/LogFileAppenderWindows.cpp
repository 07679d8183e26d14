#include "platform/LogFileAppender.h"

#include <windows.h>

namespace vexa
{

LogFileAppender::~LogFileAppender()
{
    close();
}

bool LogFileAppender::open (const juce::File& file)
{
    close();
    // Append-only access: each write lands whole at the end. Without sharing
    // for deletion, the file stays in its folder while it is open.
    const auto opened = CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened != INVALID_HANDLE_VALUE)
        handle = reinterpret_cast<std::intptr_t> (opened);
    return isOpen();
}

void LogFileAppender::close()
{
    if (isOpen())
        CloseHandle (reinterpret_cast<HANDLE> (handle));
    handle = closedHandle;
}

bool LogFileAppender::isStillInItsFolder() const
{
    return isOpen();
}

void LogFileAppender::append (const char* data, size_t size)
{
    while (isOpen() && size > 0)
    {
        DWORD written = 0;
        const auto chunk = (DWORD) juce::jmin (size, (size_t) 1 << 30);
        if (WriteFile (reinterpret_cast<HANDLE> (handle), data, chunk, &written, nullptr) == 0 || written == 0)
            return;
        data += written;
        size -= written;
    }
}

} // namespace vexa
