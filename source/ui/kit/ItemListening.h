#pragma once

#include "state/AudioLibraryItem.h"

#include <memory>

namespace vexa
{

// Moves a cell's listening from the item it holds to the next one, which it
// then holds: the one way every table cell follows its row's sample.
struct ItemListening
{
    static void swap (std::shared_ptr<AudioLibraryItem>& held, std::shared_ptr<AudioLibraryItem> next,
                      juce::ChangeListener& listener)
    {
        if (held != nullptr)
            held->removeChangeListener (&listener);
        held = std::move (next);
        if (held != nullptr)
            held->addChangeListener (&listener);
    }
};

} // namespace vexa
