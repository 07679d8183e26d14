#include "engine/FrameworkFileDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

void FrameworkFileDrag::dragFiles (const juce::StringArray& paths)
{
    if (! paths.isEmpty())
        juce::DragAndDropContainer::performExternalDragDropOfFiles (paths, false);
}

} // namespace vexa
