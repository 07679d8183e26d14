#pragma once

#include "platform/MainLog.h"

#include <juce_core/juce_core.h>

namespace vexa::test
{

// What the process's main log gained while the object lived.
class LogCapture
{
public:
    LogCapture() : start (log->getLogFile().getSize()) {}

    juce::String text() const
    {
        const auto all = log->getLogFile().loadFileAsString();
        return all.substring ((int) juce::jmin ((juce::int64) all.length(), start));
    }

    bool contains (const juce::String& fragment) const { return text().contains (fragment); }

private:
    juce::SharedResourcePointer<MainLog> log;
    juce::int64 start;
};

} // namespace vexa::test
