#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vexa
{

// A text file kept open for appending, each append one write of the
// system's: what the main log writes a line with. Not thread-safe; the owner
// serialises its calls.
class LogFileAppender
{
public:
    LogFileAppender() = default;
    ~LogFileAppender();

    // Opens the file for appending, creating it but not its folder. Closes
    // what was open before.
    bool open (const juce::File& file);
    void close();
    bool isOpen() const { return handle != closedHandle; }

    // False once the open file was removed from its folder (or the folder
    // removed), when what is appended would reach no file anyone can read.
    bool isStillInItsFolder() const;

    // Appends the bytes; a failure loses them, as a full disk would.
    void append (const char* data, size_t size);

private:
    static constexpr std::intptr_t closedHandle = -1;
    std::intptr_t handle = closedHandle;

    JUCE_DECLARE_NON_COPYABLE (LogFileAppender)
};

} // namespace vexa
