#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

// The questions, messages, folder chooser and missing-library dialog the
// library actions show; the open editor lends them through EditorServices.
// Message thread.
class LibraryDialogs
{
public:
    virtual ~LibraryDialogs() = default;

    // A box with an OK button (and Cancel with cancelButton); onClose runs once,
    // with true for OK, when a button closes it.
    virtual void show (const juce::String& title, const juce::String& body, int flags, const juce::String& okText,
                       std::function<void (bool ok)> onClose) = 0;
    // The same box with its Cancel button named; one that cannot name it shows the box as above.
    virtual void showWithCancelText (const juce::String& title, const juce::String& body, int flags, const juce::String& okText,
                                     const juce::String& cancelText, std::function<void (bool ok)> onClose)
    {
        juce::ignoreUnused (cancelText);
        show (title, body, flags, okText, std::move (onClose));
    }

    // The "Missing Library" dialog: Remove calls keepOrRemove (false), Ignore
    // keepOrRemove (true), Locate locate; each button hides the dialog first.
    virtual void showMissingLibraries (const juce::String& title, const juce::String& message,
                                       std::function<void (bool keep)> keepOrRemove, std::function<void()> locate) = 0;

    // The folder chooser, starting in the folder given (default when none);
    // returns the folders chosen, none when the user cancelled.
    virtual juce::Array<juce::File> chooseFolders (const juce::String& title, const juce::File& startFolder, bool several) = 0;

    static constexpr int okFlag = 0x1;
    static constexpr int cancelFlag = 0x2;
    static constexpr int warningFlag = 0x10;
};

} // namespace vexa
