#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Hands files to the host by the operating system's drag and drop, copying
// only. The framework's drag in the product; tests record the calls.
// Message thread.
class ExternalFileDrag
{
public:
    virtual ~ExternalFileDrag() = default;
    virtual void dragFiles (const juce::StringArray& paths) = 0;
};

} // namespace vexa
