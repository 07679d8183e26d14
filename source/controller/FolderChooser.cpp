#include "controller/FolderChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

std::optional<juce::File> FrameworkFolderChooser::chooseFolder (const juce::String& title, const juce::File& start)
{
    juce::FileChooser chooser (title, start, {}, true);

    if (chooser.browseForDirectory())
        return chooser.getResult();

    return std::nullopt;
}

} // namespace vexa
