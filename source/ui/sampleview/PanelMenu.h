#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

// How the playback bar's widgets show their pop-up menus: synchronously, at
// the mouse or below the pressed widget, returning the chosen id (0 when
// dismissed). Tests put a runner that picks an id in its place.
struct PanelMenu
{
    using Runner = std::function<int (juce::PopupMenu&, juce::Component* target)>;

    // Shows below `target` (its screen rectangle made 3 px taller), or at the
    // mouse when the target is null.
    static int showSynchronously (juce::PopupMenu& menu, juce::Component* target);

    // Makes a button's state-change callback write `title` and `text` into the
    // context help while the mouse is over it and clear them once it is back
    // to normal; a press changes nothing.
    template <typename Owner>
    static void bindHoverHelp (Owner& owner, juce::Button& button, juce::String title, juce::String text)
    {
        button.onStateChange = [&owner, &button, title = std::move (title), text = std::move (text)]
        {
            switch (button.getState())
            {
                case juce::Button::buttonOver:
                    owner.showHelp (title, text);
                    break;
                case juce::Button::buttonNormal:
                    owner.showHelp ({}, {});
                    break;
                case juce::Button::buttonDown:
                    break;
            }
        };
    }
};

} // namespace vexa
