#pragma once

#include "ui/kit/Palette.h"
#include "ui/kit/QuickHelpView.h"

namespace vexa
{

// The context help box: its heading, the title of the control under the
// mouse and, below, its description in a QuickHelpView. Message thread.
class QuickHelpWrapper : public ActionComponent,
                         private juce::Value::Listener
{
public:
    QuickHelpWrapper();
    ~QuickHelpWrapper() override;

    void init() override;
    void paint (juce::Graphics&) override;

    QuickHelpView& getView() noexcept { return view; }

    static constexpr juce::uint32 headingColour = Palette::dimGrey;
    static constexpr juce::uint32 bandColour = Palette::dark;

private:
    QuickHelpView view;
    void valueChanged (juce::Value&) override;

    LayoutState* layoutState = nullptr;
    // Of the layout, only the title is drawn here; the description is the view's.
    juce::Value title;
    static juce::Rectangle<int> titleArea() { return { 33, 41, 400, 20 }; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickHelpWrapper)
};

} // namespace vexa
