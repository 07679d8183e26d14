#pragma once

#include "controller/PathCheckedFileBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{

// The framework's file chooser: the platform's own dialog where there is one,
// else the framework's dialog box around a browser that refuses a relative
// path typed into its path box. Message thread.
class PathCheckedFileChooser
{
public:
    // The flags are the framework browser's (open mode, files or folders, several).
    PathCheckedFileChooser (const juce::String& title, const juce::File& start, const juce::String& filePatterns, int flags);
    ~PathCheckedFileChooser();

    // Waits for the user; the files chosen, none when cancelled.
    juce::Array<juce::File> runModally();

    // Shows the dialog and returns; onFinished gets the files chosen (none when
    // cancelled), unless this chooser goes first.
    void launchAsync (std::function<void (const juce::Array<juce::File>&)> onFinished);

    // The framework's browser in the dialog box while it shows; null with the platform's dialog.
    PathCheckedFileBrowser* getBrowser() const noexcept { return browser.get(); }

private:
    const juce::String title;
    const juce::File start;
    const juce::String patterns;
    const int flags;
    std::unique_ptr<juce::FileChooser> platformChooser;
    std::unique_ptr<juce::WildcardFileFilter> filter;
    std::unique_ptr<PathCheckedFileBrowser> browser;
    std::unique_ptr<juce::FileChooserDialogBox> box;
    int launches = 0;

    void makeDialogBox();
    juce::Array<juce::File> chosenInBrowser() const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PathCheckedFileChooser)
};

} // namespace vexa
