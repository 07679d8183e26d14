#include "platform/LogFileAppender.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa
{

LogFileAppender::~LogFileAppender()
{
    close();
}

bool LogFileAppender::open (const juce::File& file)
{
    close();
    // Appending by the system's own offset: each line lands whole at the end.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor >= 0)
        handle = descriptor;
    return isOpen();
}

void LogFileAppender::close()
{
    if (isOpen())
        ::close ((int) handle);
    handle = closedHandle;
}

bool LogFileAppender::isStillInItsFolder() const
{
    struct stat status {};
    return isOpen() && ::fstat ((int) handle, &status) == 0 && status.st_nlink > 0;
}

void LogFileAppender::append (const char* data, size_t size)
{
    while (isOpen() && size > 0)
    {
        const auto written = ::write ((int) handle, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= (size_t) written;
    }
}

} // namespace vexa
