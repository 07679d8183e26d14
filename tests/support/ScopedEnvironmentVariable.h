#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace vexa::test
{

// Sets an environment variable for the object's life, then puts back what
// was there (or removes it).
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToUse, const juce::String& value)
        : name (nameToUse),
          hadValue (std::getenv (nameToUse) != nullptr),
          previous (hadValue ? juce::String (std::getenv (nameToUse)) : juce::String())
    {
        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (hadValue)
            setenv (name, previous.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

private:
    const char* const name;
    const bool hadValue;
    const juce::String previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

} // namespace vexa::test
