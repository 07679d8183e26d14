#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The pack row's arrow: points right while collapsed, down while expanded;
// white under the mouse. Message thread.
class Expander : public juce::Component
{
public:
    Expander();

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    bool expanded = false;

private:
    juce::Path triangle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Expander)
};

} // namespace vexa
