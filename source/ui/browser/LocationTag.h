#pragma once

#include "ui/browser/FixedFilterChip.h"
#include "ui/kit/BubblePopover.h"

namespace vexa
{

// The chip of a library or folder filter. Resting the mouse on it for a
// moment shows a bubble naming the folder or the included libraries.
// Message thread.
class LocationTag : public FixedFilterChip,
                    private juce::Timer
{
public:
    LocationTag();
    ~LocationTag() override;

    void setFolderMode (bool folder);
    bool isFolderMode() const noexcept { return folderMode; }
    void setBubbleText (const juce::String& text) { bubbleText = text; }
    const juce::String& getBubbleText() const noexcept { return bubbleText; }
    BubblePopover* getBubble() const noexcept { return bubble.get(); }
    // The mouse rests on the chip and the bubble is still to come.
    bool isBubbleDue() const noexcept { return isTimerRunning(); }

    static constexpr int bubbleDelayMs = 750, libraryWidth = 86, folderWidth = 82;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void timerCallback() override;

    bool folderMode = false;
    juce::String bubbleText;
    std::unique_ptr<BubblePopover> bubble;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LocationTag)
};

} // namespace vexa
