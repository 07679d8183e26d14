#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// The search bar across the top. It covers the whole window for its drop-down list and lets clicks on its empty area through.
// For now an empty view of its size. Message thread.
class SearchView : public ActionComponent
{
public:
    SearchView();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchView)
};

} // namespace vexa
