#include "ui/kit/QuickHelpWrapper.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "support/TestHelpers.h"
#include "ui/support/PaintCounter.h"

#include <gtest/gtest.h>

#include <functional>

namespace vexa
{

// The help box draws the hovered control's title itself and its description
// in a view of its own: a new description draws nothing of the heading and
// title, a new title draws it, and the layout's other settings draw neither.
TEST (HelpBoxRepaint, OnlyANewTitleDrawsTheBoxsHeadingAndTitleAgain)
{
    AppActions actions { nullptr };
    auto& layout = *actions.getModel().getLayoutState();
    juce::Component window;
    QuickHelpWrapper wrapper;
    test::PaintCounter onHeading;
    window.setBounds (20, 20, 420, 122);
    wrapper.setBounds (window.getLocalBounds());
    ActionComponent::setActionsAndInit (wrapper, &actions);
    window.addAndMakeVisible (wrapper);
    // Above the description's view, which starts at 61.
    wrapper.addAndMakeVisible (onHeading);
    onHeading.setBounds (0, 0, wrapper.getWidth(), wrapper.getView().getY());
    test::putOnDesktop (window, 0);
    window.setVisible (true);

    const auto paintsAfter = [&] (const std::function<void()>& change)
    {
        onHeading.paints = 0;
        change();
        test::paintPendingAreas (window);
        return onHeading.paints;
    };
    ASSERT_GT (paintsAfter ([] {}), 0) << "the box was never drawn";
    bool quiet = false;
    for (int round = 0; round < 20 && ! quiet; ++round)
        quiet = paintsAfter ([] { test::runMessageLoopUntil ([] { return false; }, 100); }) == 0;
    ASSERT_TRUE (quiet);

    EXPECT_EQ (paintsAfter ([&] { layout.helpText = "Increase or decrease the gain of the sample."; }), 0)
        << "a new description drew the heading";
    EXPECT_EQ (paintsAfter ([&] { layout.waveformViewStart = 0.25; }), 0) << "the waveform's view drew the heading";
    EXPECT_GT (paintsAfter ([&] { layout.helpParameter = "Sample Gain"; }), 0) << "a new title was not drawn";
    window.removeFromDesktop();
}

} // namespace vexa
