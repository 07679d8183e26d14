#pragma once

#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

// The process's one shared look-and-feel, installed as the desktop default
// while any plug-in instance lives. Held through
// juce::SharedResourcePointer<DefaultLookAndFeel>: the first processor builds
// it, the last one removes it. Message thread.
class DefaultLookAndFeel
{
public:
    DefaultLookAndFeel();
    ~DefaultLookAndFeel();

    VexaLookAndFeel& get() noexcept { return lookAndFeel; }

private:
    VexaLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (DefaultLookAndFeel)
};

} // namespace vexa
