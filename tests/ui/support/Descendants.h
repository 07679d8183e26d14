#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa::test
{

// The first component of type T in the tree under root, depth first.
template <typename T>
T* findDescendant (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* found = findDescendant<T> (*child))
            return found;
    }
    return nullptr;
}

} // namespace vexa::test
