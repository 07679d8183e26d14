#include "controller/PathCheckedFileBrowser.h"

namespace vexa
{

PathCheckedFileBrowser::PathCheckedFileBrowser (int flags, const juce::File& initialFileOrFolder,
                                                const juce::FileFilter* filter, juce::FilePreviewComponent* preview)
    : juce::FileBrowserComponent (flags, initialFileOrFolder, filter, preview)
{
    // The framework keeps its path box to itself: it is its only combo box.
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            pathBox = box;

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

} // namespace vexa
