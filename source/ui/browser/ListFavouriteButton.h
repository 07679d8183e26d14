#pragma once

#include "ui/kit/IconImage.h"
#include "ui/kit/LeftClickOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vexa
{

class AppActions;
class AudioLibraryItem;

// The heart of a sample table row: on while the sample is a favourite; a
// click toggles it through the controller. Message thread.
class ListFavouriteButton : public LeftClickOnly<juce::DrawableButton>,
                            public juce::ChangeListener
{
public:
    explicit ListFavouriteButton (AppActions* actions);
    ~ListFavouriteButton() override;

    void setItem (std::shared_ptr<AudioLibraryItem> item);
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void buttonStateChanged() override;

    static constexpr const char* helpTitle = "Favorite";
    static constexpr const char* helpText = "Click the heart icon to add or remove a sample from your favorites list.";

private:
    void updateTooltip();

    IconImage normal, over, on, onOver;
    std::shared_ptr<AudioLibraryItem> item;
    AppActions* actions = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListFavouriteButton)
};

} // namespace vexa
