#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The framework's file browser, except that text typed into its path box
// which is not an absolute path is refused: the box shows the current folder
// again; and that a folder chooser's file box always takes typing (see the
// constructor). The framework would make a file of the text as it is, which it
// cannot do from a relative path (a debug build asserts, and a release build
// opens the working folder instead). Message thread.
class PathCheckedFileBrowser : public juce::FileBrowserComponent
{
public:
    PathCheckedFileBrowser (int flags, const juce::File& initialFileOrFolder, const juce::FileFilter* filter,
                            juce::FilePreviewComponent* preview);

    // The editable box of the current path, as the framework made it.
    juce::ComboBox* getPathBox() const noexcept { return pathBox; }
    // The file box below the list, as the framework made it; editable when folders are chosen.
    juce::TextEditor* getFileBox() const noexcept { return fileBox; }

    void selectionChanged() override;

private:
    juce::Button* findActionButton() const;

    juce::ComboBox* pathBox = nullptr;
    juce::TextEditor* fileBox = nullptr;
    juce::DirectoryContentsDisplayComponent* fileList = nullptr;
    bool typable = false;
};

} // namespace vexa
