#pragma once

#include "ui/kit/CancelButton.h"
#include "ui/sidepanel/IgnoreButton.h"
#include "ui/sidepanel/LocateButton.h"

namespace vexa
{

// The missing-folder dialogs' button row: Remove (libraries only), Ignore,
// Locate, left to right, sized to fit them. Message thread.
class LocateLibraryButtons : public juce::Component
{
public:
    explicit LocateLibraryButtons (bool withRemove);

    IgnoreButton ignoreButton;
    CancelButton removeButton;
    LocateButton locateButton;

    static constexpr int gap = 10;
};

} // namespace vexa
