#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vexa
{

// A popup menu of the open editor, lent through EditorServices. Message thread.
class ItemMenu
{
public:
    struct Entry
    {
        int id;
        juce::String text;
    };

    virtual ~ItemMenu() = default;

    // Shows one enabled item per entry, in order, and waits for the choice:
    // the chosen id, 0 when the menu was dismissed.
    virtual int show (const std::vector<Entry>& entries) = 0;
};

} // namespace vexa
