#pragma once

#include "ui/kit/ActionComponent.h"

#include <functional>

namespace vexa
{

// The transparent layer floating panels open in, above every view. Owners
// add their panel, optionally install a click-away callback and a resize
// callback, and remove both when the panel closes. Without a click callback
// clicks on its empty area fall through. Message thread.
class FloatingWindowOverlay : public ActionComponent
{
public:
    FloatingWindowOverlay();
    ~FloatingWindowOverlay() override;

    // Called once after each resize, posted past the layout pass.
    std::function<void()> onResize;

    void setOnClick (std::function<void (const juce::MouseEvent&)> callback);
    void clearOnClick();

    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

private:
    std::function<void (const juce::MouseEvent&)> onClick;
    bool resizePosted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingWindowOverlay)
};

} // namespace vexa
