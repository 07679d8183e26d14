#pragma once

#include "ui/sampleview/FavouriteButton.h"
#include "ui/kit/ActionComponent.h"

#include <functional>

namespace vexa
{

// The heart of the multi-selection: an outline when none of the selected
// samples is a favourite, ticked when all are, and a magenta outline with
// their number ("1k+" from 1000 on) when some are. Message thread.
class MultiselectFavouriteButton : public ActionComponent
{
public:
    MultiselectFavouriteButton();

    void init() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;

    // 0: none is a favourite, -1: all are, n > 0: n of them are.
    void setState (int n);
    int getState() const noexcept { return state; }

    // The count as drawn: the number below 1000, else "1k+".
    static juce::String countText (int n);

    FavouriteButton& getHeart() noexcept { return heart; }

    std::function<void()> onClick;

    static constexpr int allFavourites = -1;
    static constexpr int countLimit = 1000;

private:
    void applyHelp();

    int state = 0;
    FavouriteButton heart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiselectFavouriteButton)
};

} // namespace vexa
