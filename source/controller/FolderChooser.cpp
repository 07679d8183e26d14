/*
 * Runs a modal directory chooser and turns its result list into an optional: an empty list becomes
 * nothing, otherwise only the first entry is used.
 */
#include "controller/FolderChooser.h"

#include "controller/PathCheckedFileChooser.h"

namespace vexa
{

std::optional<juce::File> FrameworkFolderChooser::chooseFolder (const juce::String& title, const juce::File& start)
{
    PathCheckedFileChooser chooser (title, start, {},
                                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    const auto chosen = chooser.runModally();

    if (! chosen.isEmpty())
        return chosen.getFirst();

    return std::nullopt;
}

} // namespace vexa
