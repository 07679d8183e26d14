#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa::test
{

// A mouse event at a point of `component`, with the given buttons held.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<int> at, juce::ModifierKeys buttons = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), buttons,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
             &component, now, at.toFloat(), now, 1, false };
}

// A mouse release at a point of `component`, with the given buttons held as
// the release began, delivered straight to the component's mouseUp.
// The same release of `component` as a mouse listener of it (its owner) hears it.
inline void releaseMouseOver (juce::MouseListener& listener, juce::Component& component, juce::Point<int> at,
                              juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
{
    listener.mouseUp (mouseEventAt (component, at, buttons));
}

inline void releaseMouse (juce::Component& component, juce::Point<int> at,
                          juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
{
    releaseMouseOver (component, component, at, buttons);
}

} // namespace vexa::test
