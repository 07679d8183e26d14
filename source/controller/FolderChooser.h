#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vexa
{

// Asks the user for a folder. The framework's chooser in the product; tests
// answer for the user. Message thread.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    // The chosen folder, or nothing when the user cancelled.
    virtual std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) = 0;
};

// The framework's modal folder chooser, native where the platform has one.
class FrameworkFolderChooser : public FolderChooser
{
public:
    std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File& start) override;
};

} // namespace vexa
