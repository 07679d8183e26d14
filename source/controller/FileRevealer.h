#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Shows a file or folder in the system's file browser, selected. The
// framework's in the product; tests record what would be shown.
// Message thread.
class FileRevealer
{
public:
    virtual ~FileRevealer() = default;
    virtual void reveal (const juce::File& file) = 0;
};

class FrameworkFileRevealer : public FileRevealer
{
public:
    void reveal (const juce::File& file) override { file.revealToUser(); }
};

} // namespace vexa
