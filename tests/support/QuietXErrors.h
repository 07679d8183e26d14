#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace vexa::test
{

// Real windows under Xvfb can raise BadAtom on window-manager properties that
// a bare X server lacks; Xlib's default handler would end the process. Call
// once the framework is initialised.
inline void installQuietXErrorHandler()
{
    // Opening the display first, so the framework's own set-up can't put
    // Xlib's default handler back afterwards.
    juce::Desktop::getInstance().getDisplays();

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto* set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*)
                 { return 0; });
    }
}

} // namespace vexa::test
