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
// Paints itself green, then, once told, only a half-transparent red over
// whatever the window holds beneath it.
struct Layered : juce::Component
{
    bool solid = true;
    void paint (juce::Graphics& g) override
    {
        g.fillAll (solid ? juce::Colour (0xff00ff00) : juce::Colour (0x80ff0000));
    }
};

// The window paints what it was asked to and the display takes the image in.
void paintAndShow (juce::ComponentPeer& peer)
{
    auto* system = juce::XWindowSystem::getInstance();
    const auto window = (::Window) peer.getNativeHandle();
    peer.performAnyPendingRepaintsNow();
    for (int round = 0; round < 100 && system->getNumPaintsPendingForWindow (window) > 0; ++round)
    {
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xSync (system->getDisplay(), False);
        }
        system->processPendingPaintsForWindow (window);
    }
}

// The colour the display shows at a point of the window, as 0xRRGGBB.
unsigned long shownPixel (juce::ComponentPeer& peer, int x, int y)
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x11->xSync (display, False);
    auto* image = x11->xGetImage (display, (::Drawable) peer.getNativeHandle(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xffffffff;
    const auto pixel = XGetPixel (image, 0, 0) & 0xffffff;
    x11->xDestroyImage (image);
    return pixel;
}
} // namespace

// A window repaints an opaque component's area without clearing it first (the
// component paints every pixel of it, so a clear would only write each pixel
// twice); under a component that is not opaque the area is cleared, so what
// it leaves unpainted shows nothing of the last picture.
TEST (OpaqueWindowRepaint, AnOpaqueComponentPaintsOverItsLastPictureAndATransparentOneOverAClearedArea)
{
    auto* system = juce::XWindowSystem::getInstance();
    if (system == nullptr || system->getDisplay() == nullptr)
        GTEST_SKIP() << "no X display";

    for (const bool opaque : { true, false })
    {
        Layered window;
        window.setOpaque (opaque);
        window.setBounds (100, 100, 40, 40);
        ASSERT_TRUE (test::showTemporaryWindow (window));
        auto& peer = *window.getPeer();
        window.repaint();
        paintAndShow (peer);
        ASSERT_EQ (shownPixel (peer, 20, 20), 0x00ff00ul) << "the first picture was never shown";

        window.solid = false;
        window.repaint();
        paintAndShow (peer);
        const auto shown = shownPixel (peer, 20, 20);
        const auto green = (shown >> 8) & 0xff;
        const auto red = (shown >> 16) & 0xff;
        EXPECT_GT (red, 0x60ul) << (opaque ? "opaque" : "transparent") << ": the red was not painted";
        if (opaque)
            EXPECT_GT (green, 0x60ul) << "the window cleared the area under an opaque component";
        else
            EXPECT_EQ (green, 0ul) << "the window painted a transparent component over its last picture";
        window.removeFromDesktop();
    }
}

} // namespace vexa
