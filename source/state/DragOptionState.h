#pragma once

#include "state/ValueTreeWrapper.h"

namespace vexa
{

// How a sample is dragged out to the host (the DRAG_OPTION node): with
// DRAG_RAW set the host gets the sample's own file instead of a rendered
// copy. dragOption and dragOptions only hold older states' choice for the
// state migration. Message thread only.
class DragOptionState : public ValueTreeWrapper
{
public:
    struct Ids
    {
        static inline const juce::Identifier DRAG_OPTION { "DRAG_OPTION" };
        static inline const juce::Identifier dragOption { "dragOption" };
        static inline const juce::Identifier dragOptions { "dragOptions" };
        static inline const juce::Identifier DRAG_RAW { "DRAG_RAW" };
    };

    static constexpr const char* deprecatedDragOption = "DRAG_DEPRECATED";

    DragOptionState (juce::ValueTree node, juce::UndoManager* undoManagerToUse);

    juce::CachedValue<juce::String> dragOption;
    juce::CachedValue<int> dragOptions;
    juce::CachedValue<bool> DRAG_RAW;

    // dragOption keeps its value: the migration may still need it.
    void reset();
};

} // namespace vexa
