#pragma once

#include "ui/kit/LeftClickOnly.h"
#include "ui/editor/TypeDropdown.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// The new-tag dialog's content: the tag's name, its type and whether the
// libraries are scanned at once to apply it. Message thread.
class AskForNewTagComponent : public juce::Component
{
public:
    AskForNewTagComponent();

    void paint (juce::Graphics&) override;

    juce::String getName() const { return nameEditor.getText().trim(); }
    int getType() const noexcept { return typeSelector.getType(); }
    bool isScanAndApply() const { return scanAndApply.getToggleState(); }

    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    TypeDropdown& getTypeSelector() noexcept { return typeSelector; }
    juce::ToggleButton& getScanAndApply() noexcept { return scanAndApply; }

    static constexpr int width = 430, height = 90;
    static constexpr juce::uint32 promptColour = Palette::grey99;
    static constexpr juce::uint32 fieldColour = Palette::dimGrey;

private:
    juce::Label prompt;
    juce::TextEditor nameEditor;
    TypeDropdown typeSelector;
    LeftClickOnly<juce::ToggleButton> scanAndApply;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AskForNewTagComponent)
};

} // namespace vexa
