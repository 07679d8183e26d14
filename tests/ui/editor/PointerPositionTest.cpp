// The test framework first: the window system's declarations that follow define names it uses.
#include <gtest/gtest.h>

#include "support/TestHelpers.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include "support/DesktopWindow.h"

namespace vexa
{
namespace
{
struct MoveCounter : juce::MouseListener
{
    int moves = 0;
    juce::Point<float> last;
    void mouseMove (const juce::MouseEvent& e) override
    {
        ++moves;
        last = e.getScreenPosition().toFloat();
    }
};
} // namespace

// A mouse move (or the fake move that follows a component laid out under the
// pointer) reaches the global mouse listeners, as every text editor is one,
// without asking the X server where the pointer is: a keystroke that lays out
// the table would wait for the server's reply.
TEST (PointerPosition, MouseMovesReachTheGlobalListenersWithoutAskingTheServer)
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    juce::Component window;
    juce::Component cell;
    window.addAndMakeVisible (cell);
    cell.setBounds (0, 0, 300, 200);
    window.setBounds (100, 100, 300, 200);
    ASSERT_TRUE (test::showTemporaryWindow (window));
    auto* peer = window.getPeer();

    MoveCounter listener;
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (&listener);

    const auto move = [&] (float x, float y)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, y }, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    // The first move enters the cell; the ones counted stay inside it.
    move (10.0f, 10.0f);
    const auto movesBefore = listener.moves;
    long requests = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto before = NextRequest (display);
        for (int i = 1; i <= 20; ++i)
            move (10.0f + (float) i, 20.0f);
        requests = (long) (NextRequest (display) - before);
    }
    EXPECT_EQ (requests, 0) << "requests made for 20 mouse moves";
    EXPECT_EQ (listener.moves - movesBefore, 20);
    EXPECT_EQ (listener.last, peer->localToGlobal (juce::Point<float> (30.0f, 20.0f)));

    desktop.removeGlobalMouseListener (&listener);
    window.removeFromDesktop();
}

} // namespace vexa
