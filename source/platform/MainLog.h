#pragma once

#include "platform/LogFileAppender.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace vexa
{

// The process-wide diagnostic log file. Held through
// juce::SharedResourcePointer<MainLog>: the first holder opens a new
// date-stamped file, the last one closes it. Any thread.
class MainLog
{
public:
    MainLog();
    ~MainLog();

    // Appends one line; the text is written unchanged.
    void log (const juce::String& text);

    juce::File getLogFile() const;

    // Outside text (a server's name or title, an archive's entry) made safe
    // for one line: control characters and backslashes as \n, \t, \\ or
    // \xNN, so such text can never forge a line of its own.
    static juce::String escaped (const juce::String& text);
    // A link as the log shows it: without its query or fragment, which may
    // carry a signature, and escaped.
    static juce::String linkForLog (const juce::String& url);

    static constexpr const char* folderName = "Vexa";
    static constexpr const char* fileNameRoot = "Tonalith_";
    static constexpr const char* fileSuffix = ".txt";
    static constexpr const char* welcomeMessage = "Main log";

private:
    std::unique_ptr<juce::FileLogger> logger;
    // The logger names the file and writes its welcome; the lines go through
    // the file held open here. The framework's logger opens and closes the
    // file for every line, which was most of a keystroke's search at a
    // million files. Each line is in the file when log returns.
    LogFileAppender file;
    std::mutex fileLock;

    JUCE_DECLARE_NON_COPYABLE (MainLog)
};

} // namespace vexa
