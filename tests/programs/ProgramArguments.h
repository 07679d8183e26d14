#pragma once

#include <juce_core/juce_core.h>

// The command line of a test's second process: "--name value" pairs.
class ProgramArguments
{
public:
    ProgramArguments (int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
            args.add (argv[i]);
    }

    // The value after name, or fallback when name is missing.
    juce::String valueOf (const char* name, const juce::String& fallback = {}) const
    {
        const int index = args.indexOf (name);
        return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
    }

    bool has (const char* name) const { return args.contains (name); }

private:
    juce::StringArray args;
};
