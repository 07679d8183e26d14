#include "platform/MainLog.h"

namespace vexa
{

MainLog::MainLog()
    : logger (juce::FileLogger::createDateStampedLogger (folderName, fileNameRoot, fileSuffix, welcomeMessage))
{
    if (logger != nullptr)
        file.open (logger->getLogFile());
}

MainLog::~MainLog() = default;

void MainLog::log (const juce::String& text)
{
    if (logger == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (fileLock);

    // A file removed meanwhile (its folder cleared) is made again at its
    // path by the next line, as one opened for each line would be.
    if (! file.isStillInItsFolder() && ! file.open (logger->getLogFile()))
        return;

    auto line = text.toStdString();
    line += juce::newLine.getDefault();
    file.append (line.data(), line.size());
}

juce::File MainLog::getLogFile() const
{
    return logger != nullptr ? logger->getLogFile() : juce::File();
}

juce::String MainLog::escaped (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '\\')
            result << "\\\\";
        else if (c == '\n')
            result << "\\n";
        else if (c == '\r')
            result << "\\r";
        else if (c == '\t')
            result << "\\t";
        else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029)
            result << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            result += c;
    }
    return result;
}

juce::String MainLog::linkForLog (const juce::String& url)
{
    auto end = url.length();
    for (const auto mark : { '?', '#' })
        if (const auto at = url.indexOfChar (mark); at >= 0)
            end = juce::jmin (end, at);
    return escaped (url.substring (0, end));
}

} // namespace vexa
