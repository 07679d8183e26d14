#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

#include <functional>

namespace vexa
{

// What the window shows while folders are dragged over it: a blue frame with
// a light blue wash, and the round folder icon while the intro screen shows,
// else the ADD LIBRARY badge in the middle. It never takes the mouse.
// Message thread.
class DropTargetOverlay : public ActionComponent
{
public:
    DropTargetOverlay();
    // The overlay owns both drawings.
    DropTargetOverlay (std::unique_ptr<juce::Drawable> addLibraryBadge, std::unique_ptr<juce::Drawable> introFolderIcon);

    void init() override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Whether the intro screen shows now; asked each time the overlay appears.
    std::function<bool()> isIntroShowing;

    juce::Drawable* getAddLibraryBadge() const noexcept { return addLibraryBadge.get(); }
    juce::Drawable* getIntroFolderIcon() const noexcept { return introFolderIcon.get(); }

    // The two drawings as the program holds them.
    static std::unique_ptr<juce::Drawable> createAddLibraryBadge();
    static std::unique_ptr<juce::Drawable> createIntroFolderIcon();

    static constexpr juce::uint32 blue = Palette::accent;
    static constexpr int frame = 5;

private:
    std::unique_ptr<juce::Drawable> addLibraryBadge, introFolderIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropTargetOverlay)
};

} // namespace vexa
