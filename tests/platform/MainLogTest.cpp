#include "platform/MainLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace vexa
{

namespace
{
    juce::File logFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vexa");
    }

    // How many of this process's open descriptors are the file.
    int descriptorsOpenOn (const juce::File& file)
    {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd", error))
            if (std::filesystem::read_symlink (entry.path(), error) == file.getFullPathName().toStdString())
                ++count;
        return count;
    }
}

TEST (MainLog, HoldersShareOneDateStampedFile)
{
    juce::File file;
    {
        juce::SharedResourcePointer<MainLog> first;
        juce::SharedResourcePointer<MainLog> second;

        file = first->getLogFile();
        EXPECT_EQ (file, second->getLogFile());
        EXPECT_EQ (file.getParentDirectory(), logFolder());
        EXPECT_TRUE (file.getFileName().startsWith ("Tonalith_"));
        EXPECT_TRUE (file.hasFileExtension (".txt"));

        std::thread other ([] { juce::SharedResourcePointer<MainLog>()->log ("Other:: from a second thread"); });
        other.join();

        first->log ("LocalDataService:: Creating New Database.");
        second->log ("Processor:: Create Editor");
    }

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\nMain log\r\n"));
    EXPECT_TRUE (text.contains ("Log started: "));
    EXPECT_TRUE (text.contains ("Other:: from a second thread\r\n"));
    EXPECT_TRUE (text.contains ("LocalDataService:: Creating New Database.\r\nProcessor:: Create Editor\r\n"));
}

TEST (MainLog, EmbeddedLineEndsAreWrittenUnchanged)
{
    juce::SharedResourcePointer<MainLog> log;
    log->log ("Area:: one\ntwo\r\nthree");
    const auto text = log->getLogFile().loadFileAsString();
    EXPECT_TRUE (text.endsWith ("Area:: one\ntwo\r\nthree\r\n"));
}

#if defined(__linux__)
// The log is written from the message thread on every keystroke: a line is
// one write into the file it keeps open, not an open and a close of its own,
// and a file removed meanwhile is made again, as one opened per line was.
TEST (MainLog, KeepsItsFileOpenUntilTheLastHolderGoes)
{
    juce::File file;
    {
        juce::SharedResourcePointer<MainLog> log;
        file = log->getLogFile();
        for (int i = 0; i < 3; ++i)
            log->log ("Area:: line " + juce::String (i));

        EXPECT_EQ (descriptorsOpenOn (file), 1);
        EXPECT_TRUE (file.loadFileAsString().endsWith ("Area:: line 2\r\n")) << "each line is in the file when log returns";

        // A cleared folder: the lines go on at the file's path once the
        // folder is back, not into the removed file.
        file.getParentDirectory().deleteRecursively();
        log->log ("Area:: lost with the folder");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        log->log ("Area:: after the folder came back");
        EXPECT_EQ (file.loadFileAsString(), "Area:: after the folder came back\r\n");
        EXPECT_EQ (descriptorsOpenOn (file), 1);
    }
    EXPECT_EQ (descriptorsOpenOn (file), 0);
}
#endif

TEST (MainLog, LastHolderClosesTheFileAndTheNextStartsANewOne)
{
    juce::File firstFile;
    {
        juce::SharedResourcePointer<MainLog> log;
        firstFile = log->getLogFile();
        log->log ("A:: first");
    }

    juce::SharedResourcePointer<MainLog> log;
    EXPECT_NE (log->getLogFile(), firstFile);
    EXPECT_TRUE (firstFile.existsAsFile());
    EXPECT_FALSE (log->getLogFile().loadFileAsString().contains ("A:: first"));
}

} // namespace vexa

namespace vexa
{

// Outside text can never forge a line of the log, and links lose what may sign them.
TEST (MainLog, OutsideTextIsEscapedAndLinksLoseTheirQuery)
{
    EXPECT_EQ (MainLog::escaped ("Pack\n2026-01-01 LoginOK\r\t\x01"), "Pack\\n2026-01-01 LoginOK\\r\\t\\x01");
    EXPECT_EQ (MainLog::escaped ("a\\nb"), "a\\\\nb");
    EXPECT_EQ (MainLog::escaped (juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x80\xa8")), juce::String::fromUTF8 ("Caf\xc3\xa9 \\x2028"));
    EXPECT_EQ (MainLog::linkForLog ("https://s3.example/p/a.wav?X-Amz-Signature=abc#f"), "https://s3.example/p/a.wav");
    EXPECT_EQ (MainLog::linkForLog ("https://s3.example/p/a\nb.wav"), "https://s3.example/p/a\\nb.wav");
}

} // namespace vexa
