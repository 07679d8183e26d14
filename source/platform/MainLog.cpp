#include "platform/MainLog.h"

namespace vexa
{

MainLog::MainLog()
    : logger (juce::FileLogger::createDateStampedLogger (folderName, fileNameRoot, fileSuffix, welcomeMessage))
{
}

MainLog::~MainLog() = default;

void MainLog::log (const juce::String& text)
{
    if (logger != nullptr)
        logger->logMessage (text);
}

juce::File MainLog::getLogFile() const
{
    return logger != nullptr ? logger->getLogFile() : juce::File();
}

} // namespace vexa
