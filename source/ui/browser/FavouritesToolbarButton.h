#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Palette.h"

namespace vexa
{

class SearchFilterState;

// The heart of the attribute filter bar: shows only favourites, counts
// them ("1k+" from a thousand on) and, on a right click, offers to clear
// them. Message thread.
class FavouritesToolbarButton : public ActionComponent,
                                public juce::SettableTooltipClient,
                                public juce::ChangeListener
{
public:
    FavouritesToolbarButton();
    ~FavouritesToolbarButton() override;

    void init() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    IconButton& getButton() noexcept { return favouritesButton; }
    int getFavouriteCount() const noexcept { return favouriteCount; }
    static juce::String countText (int count);

    // The right-click menu; tests replace it. Returns the chosen id, 0 for none.
    std::function<int (juce::PopupMenu&)> showMenu;

    static constexpr int clearFavouritesId = 1013;
    static constexpr juce::uint32 countColour = Palette::dimGrey;
    static constexpr const char* helpTitle = "Filter Favorites";
    static constexpr const char* helpText = "Show a list of samples that you've favorited. If this button is disabled then "
                                            "you haven't favorited any samples yet.";

private:
    void updateTooltips();

    IconButton favouritesButton;
    int favouriteCount = 0;
    SearchFilterState* searchFilter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavouritesToolbarButton)
};

} // namespace vexa
