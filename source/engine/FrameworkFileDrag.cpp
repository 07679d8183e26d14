#include "engine/FrameworkFileDrag.h"

#include "platform/fileUri.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

void FrameworkFileDrag::dragFiles (const juce::StringArray& paths)
{
    if (paths.isEmpty())
        return;

   #if JUCE_LINUX
    // The framework puts "file://" before a path as it is; a text/uri-list
    // holds URIs, so they go as URIs, which it passes on unchanged.
    juce::StringArray uris;
    for (const auto& path : paths)
        uris.add (fileUri (path));
    juce::DragAndDropContainer::performExternalDragDropOfFiles (uris, false);
   #else
    juce::DragAndDropContainer::performExternalDragDropOfFiles (paths, false);
   #endif
}

} // namespace vexa
