#pragma once

#include "ui/kit/LeftClickOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vexa
{

class AppActions;

// The heart of the selected sample: outline when not a favourite, filled
// when it is, each with its hover colour from the palette. Its toggle state,
// tooltip and click are given by its owner. Message thread.
class FavouriteButton : public LeftClickOnly<juce::DrawableButton>,
                        public juce::ChangeListener
{
public:
    FavouriteButton();

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void lookAndFeelChanged() override;
    void buttonStateChanged() override;

    AppActions* actions = nullptr;
    // What the heart writes into the context help on hover.
    juce::String helpTitleText { helpTitle }, helpBodyText { helpText };

    // The palette ids of the outline (normal, over) and filled (normal, over) images.
    void setImageColourIds (int outline, int outlineOver, int filled, int filledOver);

    static constexpr const char* helpTitle = "Favorite";
    static constexpr const char* helpText = "Click the heart icon to add or remove a sample from your favorites list.";

private:
    void makeImages();

    std::unique_ptr<juce::Drawable> normal, over, on, overOn;
    std::array<int, 4> colourIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavouriteButton)
};

} // namespace vexa
