#pragma once

#include "ui/kit/Palette.h"
#include "ui/kit/QuickHelpView.h"

namespace vexa
{

// The context help box: its heading, the title of the control under the
// mouse and, below, its description in a QuickHelpView. Message thread.
class QuickHelpWrapper : public ActionComponent,
                         public juce::ChangeListener
{
public:
    QuickHelpWrapper();
    ~QuickHelpWrapper() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
    void paint (juce::Graphics&) override;

    QuickHelpView& getView() noexcept { return view; }

    static constexpr juce::uint32 headingColour = Palette::dimGrey;
    static constexpr juce::uint32 bandColour = Palette::dark;

private:
    QuickHelpView view;
    LayoutState* layoutState = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickHelpWrapper)
};

} // namespace vexa
