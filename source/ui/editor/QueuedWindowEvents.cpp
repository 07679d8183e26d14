// The window system's own declarations, which the framework keeps out of other code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/editor/QueuedWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
  #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace vexa
{

QueuedWindowEvents::QueuedWindowEvents() { startTimer (intervalMs); }

QueuedWindowEvents::~QueuedWindowEvents() { stopTimer(); }

void QueuedWindowEvents::timerCallback() { dispatchQueued(); }

bool QueuedWindowEvents::dispatchQueued()
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Counts what is already read, without reading or flushing.
        queued = x11->xEventsQueued (display, QueuedAlready);
    }

    if (queued <= 0)
        return false;

    // The framework's own handler for the connection, as if it had become readable.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (display));
    return true;
#else
    return false;
#endif
}

} // namespace vexa
