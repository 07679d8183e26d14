#include "controller/PathCheckedFileBrowser.h"

namespace vexa
{

PathCheckedFileBrowser::PathCheckedFileBrowser (int flags, const juce::File& initialFileOrFolder,
                                                const juce::FileFilter* filter, juce::FilePreviewComponent* preview)
    : juce::FileBrowserComponent (flags, initialFileOrFolder, filter, preview)
{
    // The framework keeps its path box and file box to itself: its only combo box and text editor.
    for (auto* child : getChildren())
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            pathBox = box;
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            fileBox = editor;
        else if (auto* display = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child))
            fileList = display;
    }

    if (fileBox != nullptr && (flags & canSelectDirectories) != 0 && (flags & filenameBoxIsReadOnly) == 0)
    {
        // A folder can be typed or pasted: the framework makes the box
        // read-only for choosing several, which leaves the mouse as the only
        // way. It stays read-only only while several are picked in the list,
        // which it then names (see selectionChanged).
        typable = true;
        fileBox->setReadOnly (false);
        // What is typed as the chooser opens goes into the box.
        fileBox->setExplicitFocusOrder (1);
        // A typed path goes to its folder (the framework's Return); Return on
        // the empty box then chooses the folder shown, as the action button does.
        fileBox->onReturnKey = [this, frameworkReturn = std::move (fileBox->onReturnKey)]
        {
            if (fileBox->getText().trim().isEmpty())
            {
                if (auto* button = findActionButton())
                    button->triggerClick();
                return;
            }
            if (frameworkReturn != nullptr)
                frameworkReturn();
        };
    }

    jassert (pathBox != nullptr);

    if (pathBox == nullptr)
        return;

    pathBox->onChange = [this, frameworkChange = std::move (pathBox->onChange)]
    {
        // A place picked from the list (or typed as it is named there) is the
        // framework's to go to; only other text is read as a path.
        const auto typed = pathBox->getText().trim().unquoted();

        if (pathBox->getSelectedId() == 0 && typed.isNotEmpty() && ! juce::File::isAbsolutePath (typed))
        {
            pathBox->setText (getRoot().getFullPathName(), juce::dontSendNotification);
            return;
        }

        if (frameworkChange != nullptr)
            frameworkChange();
    };
}

void PathCheckedFileBrowser::selectionChanged()
{
    juce::FileBrowserComponent::selectionChanged();

    // The framework reads an editable box as one typed name: several picked
    // folders are read from its list instead, as with its read-only box.
    if (typable && fileBox != nullptr && fileList != nullptr)
        fileBox->setReadOnly (fileList->getNumSelectedFiles() > 1);
}

juce::Button* PathCheckedFileBrowser::findActionButton() const
{
    // The dialog around the browser names its action button after the browser's verb.
    if (auto* parent = getParentComponent())
        for (auto* child : parent->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == getActionVerb())
                return button;
    return nullptr;
}

} // namespace vexa
