#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vexa
{

// What a list's rows on screen show, row by row, with where it is scrolled:
// taken before and after a result arrives, the same looks in the same places
// need nothing drawn again, whatever the count of rows off screen. Message thread.
class ShownRows
{
public:
    // Each row's look: every text and state its row draws that no cell of it
    // follows by itself.
    using LookOf = std::function<juce::String (int row)>;

    static ShownRows of (const juce::ListBox& list, int numRows, const LookOf& lookOf);

    bool operator== (const ShownRows& other) const;
    bool operator!= (const ShownRows& other) const { return ! (*this == other); }

private:
    int position = 0, height = 0;
    std::vector<juce::String> looks;
};

} // namespace vexa
