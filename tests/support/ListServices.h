#pragma once

#include "platform/MainLog.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"

namespace vexa::test
{

// The process-wide objects a sample list and its items are given, held for
// as long as the test's list or items live.
struct ListServices
{
    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<FavouritesModel> favourites;
};

} // namespace vexa::test
