#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// Sits on the component that holds a list's rows in its viewport. A list
// whose row count changes resizes its content, and the framework then asks
// for the whole visible area to be drawn again, rows that stay the same and
// all. While the gate is held, that one repaint is dropped; every other
// repaint (a row's, a cell's) goes through, and painting is untouched.
// Whoever holds it compares the rows on screen afterwards and repaints what
// changed. Owned by the component it sits on. Message thread.
class RowCountRepaintGate : public juce::CachedComponentImage
{
public:
    // Puts a gate on `holder` (which owns it from then on), or finds the one there.
    static RowCountRepaintGate& attachTo (juce::Component& holder);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

    // Held while the list takes in its new row count.
    class Hold
    {
    public:
        explicit Hold (RowCountRepaintGate& g) : gate (g) { gate.held = true; }
        ~Hold() { gate.held = false; }

    private:
        RowCountRepaintGate& gate;
        JUCE_DECLARE_NON_COPYABLE (Hold)
    };

private:
    explicit RowCountRepaintGate (juce::Component& holder);

    juce::Component& holder;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (RowCountRepaintGate)
};

} // namespace vexa
