#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/IconButton.h"

namespace vexa
{

// The 10 px strip on the top edge of the sample area that the user drags to
// change its height. It only looks and helps: the browser panel hears its
// mouse events and does the resizing. Message thread.
class SampleViewResizeHandle : public ActionComponent
{
public:
    SampleViewResizeHandle();

    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    juce::Button& getDragIcon() noexcept { return dragIcon; }

    static constexpr int height = 10;
    static constexpr int iconWidth = 16;
    static constexpr int looseHitHeight = 7;

private:
    IconButton dragIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleViewResizeHandle)
};

} // namespace vexa
