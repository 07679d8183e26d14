#include "ui/kit/DefaultLookAndFeel.h"

namespace vexa
{

DefaultLookAndFeel::DefaultLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

DefaultLookAndFeel::~DefaultLookAndFeel()
{
    // Leave alone a default someone else installed since.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

} // namespace vexa
