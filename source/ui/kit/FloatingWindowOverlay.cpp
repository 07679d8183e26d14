#include "ui/kit/FloatingWindowOverlay.h"

namespace vexa
{

FloatingWindowOverlay::FloatingWindowOverlay()
{
    setName ("FloatingWindowOverlay");
    setInterceptsMouseClicks (false, true);
}

FloatingWindowOverlay::~FloatingWindowOverlay() = default;

void FloatingWindowOverlay::setOnClick (std::function<void (const juce::MouseEvent&)> callback)
{
    onClick = std::move (callback);
    setInterceptsMouseClicks (true, true);
}

void FloatingWindowOverlay::clearOnClick()
{
    onClick = nullptr;
    setInterceptsMouseClicks (false, true);
}

void FloatingWindowOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    // The owner usually clears the callback from inside it.
    if (auto callback = onClick)
        callback (e);
}

void FloatingWindowOverlay::resized()
{
    // One posted call per burst of resizes; it finds the overlay gone, or the
    // callback cleared, and then does nothing.
    if (onResize == nullptr || resizePosted)
        return;

    resizePosted = true;
    juce::Component::SafePointer<FloatingWindowOverlay> self (this);
    juce::MessageManager::callAsync ([self]
                                     {
        if (self == nullptr)
            return;
        self->resizePosted = false;
        if (self->onResize != nullptr)
            self->onResize(); });
}

} // namespace vexa
