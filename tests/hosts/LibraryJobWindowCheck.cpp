// The real editor in a real window on the run's X display: a folder of 2,000
// WAV files dropped on it, as a host's drag delivers it, runs the library's
// add job, and the window itself (its pixels read back from the X server)
// shows the modal box over the darkened editor with a progress bar that fills
// while the job works; afterwards the box shows the scan's report, OK closes
// it, and the library holds the folder. Run it in a private HOME (run-in-private-home).
//
// Usage: vexa_library_job_window

#include "controller/AppActions.h"
#include "controller/ScanReport.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/LibraryState.h"
#include "support/AudioFixtures.h"
#include "support/QuietXErrors.h"
#include "support/TestHelpers.h"
#include "ui/kit/Modals.h"
#include "ui/editor/VexaWaveEditor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace vexa;

constexpr int fileCount = 2000;

// Pixels of one X window read back from the server.
class WindowPixels
{
public:
    explicit WindowPixels (::Window w)
        : display (XOpenDisplay (nullptr)),
          window (w)
    {
    }
    ~WindowPixels()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    // The row of pixels (RRGGBB) from x to x + width at y; empty when unreadable.
    std::vector<juce::uint32> row (int x, int y, int width) const
    {
        std::vector<juce::uint32> pixels;
        if (auto* image = XGetImage (display, window, x, y, (unsigned) width, 1, AllPlanes, ZPixmap))
        {
            for (int i = 0; i < width; ++i)
                pixels.push_back ((juce::uint32) XGetPixel (image, i, 0) & 0xffffffu);
            XDestroyImage (image);
        }
        return pixels;
    }

    juce::uint32 at (juce::Point<int> p) const
    {
        const auto r = row (p.x, p.y, 1);
        return r.empty() ? 0xffffffffu : r[0];
    }

private:
    ::Display* display;
    ::Window window;
};

struct Look : juce::Timer
{
    std::function<void()> onTick;
    void timerCallback() override { onTick(); }
};

float brightness (juce::uint32 rgb)
{
    return juce::Colour (rgb | 0xff000000u).getBrightness();
}

int fail (const juce::String& message)
{
    std::cout << "FAIL: " << message << std::endl;
    return 1;
}

juce::ProgressBar* progressBarOf (juce::Component& box)
{
    for (auto* child : box.getChildren())
        if (auto* bar = dynamic_cast<juce::ProgressBar*> (child))
            return bar;
    return nullptr;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    test::installQuietXErrorHandler();

    std::unique_ptr<TonalithPluginProcessor> processor (dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()));
    std::unique_ptr<VexaWaveEditor> editor (dynamic_cast<VexaWaveEditor*> (processor->createEditorIfNeeded()));
    const auto close = [&]
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor.reset();
        test::flushMessages();
    };

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    if (! test::runMessageLoopUntil ([&]
                                     { return editor->isContentBuilt(); },
                                     30000))
        return close(), fail ("the interface was never built");
    test::runMessageLoopUntil ([]
                               { return false; },
                               300);

    auto* peer = editor->getPeer();
    if (peer == nullptr)
        return close(), fail ("the editor has no window");
    WindowPixels pixels ((::Window) peer->getNativeHandle());
    if (! pixels.isOpen())
        return close(), fail ("no X display");

    auto* modals = dynamic_cast<Modals*> (editor->getServices().modals);
    if (modals == nullptr)
        return close(), fail ("the editor lends no modal box");

    // The drop hides the first-run screen at once: the corner is read on the
    // shell it gives way to, so before and after show the same view.
    for (auto* child : editor->getChildren())
        if (child->getName() == "IntroScreen" && child->isVisible())
            child->setVisible (false);
    test::runMessageLoopUntil ([]
                               { return false; },
                               300);

    const juce::Point<int> corner { 8, editor->getHeight() - 8 };
    const auto cornerBefore = pixels.at (corner);

    // The folder: 2,000 short WAV files in the private temporary folder.
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Two Thousand");
    dir.createDirectory();
    juce::AudioBuffer<float> tone (1, 64);
    tone.clear();
    for (int i = 0; i < fileCount; ++i)
        if (! test::writeWav (dir.getChildFile ("hit " + juce::String (i) + ".wav"), tone))
            return close(), fail ("could not write the samples");

    juce::SharedResourcePointer<LibraryState> library;
    const auto before = library->getSources().size();

    // The job runs inside the drop with the message loop going: the window is
    // looked at from a timer while it works.
    juce::StringArray titles;
    int boxSeen = 0, darkenedSeen = 0;
    int leastFill = -1, mostFill = -1;
    Look look;
    look.onTick = [&]
    {
        if (! modals->isVisible())
            return;
        titles.addIfNotAlreadyThere (modals->getTitleText());
        const auto box = modals->getBoxBounds();
        if (pixels.at (box.getTopLeft() + juce::Point<int> (3, 3)) == (Modals::boxColour & 0xffffffu))
            ++boxSeen;
        if (const auto c = pixels.at (corner); c != 0xffffffffu && c != cornerBefore
                                               && juce::Colour (c | 0xff000000u).getBrightness()
                                                      < juce::Colour (cornerBefore | 0xff000000u).getBrightness())
            ++darkenedSeen;
        if (auto* bar = progressBarOf (*modals); bar != nullptr && bar->isVisible())
        {
            // The filled part of the bar differs from its empty end.
            const auto area = bar->getBounds();
            const auto line = pixels.row (area.getX() + 2, area.getCentreY(), area.getWidth() - 4);
            if (line.empty())
                return;
            int fill = 0;
            while (fill < (int) line.size() && line[(size_t) fill] != line.back())
                ++fill;
            leastFill = leastFill < 0 ? fill : juce::jmin (leastFill, fill);
            mostFill = juce::jmax (mostFill, fill);
        }
    };
    look.startTimer (15);
    editor->filesDropped ({ dir.getFullPathName() }, 200, 200);
    const auto added = test::runMessageLoopUntil ([&]
                                                  { return library->getSources().size() == before + 1; },
                                                  120000);
    look.stopTimer();
    const auto reported = test::runMessageLoopUntil ([&]
                                                     { return modals->isVisible() && modals->getTitleText() == ScanReport::title; },
                                                     30000);
    test::runMessageLoopUntil ([]
                               { return false; },
                               300);
    const auto reportOnScreen = pixels.at (modals->getBoxBounds().getTopLeft() + juce::Point<int> (3, 3))
                                == (Modals::boxColour & 0xffffffu);
    modals->getOkButton().triggerClick();
    const auto boxGone = test::runMessageLoopUntil ([&]
                                                    { return ! modals->isVisible(); },
                                                    30000);
    test::runMessageLoopUntil ([]
                               { return false; },
                               300);
    // The interface behind may have changed (the intro screen gives way to
    // the list), but nothing is left darkened.
    const auto cornerAfter = pixels.at (corner);
    const auto boxProbe = modals->getBoxBounds().getTopLeft() + juce::Point<int> (3, 3);
    const auto boxCornerAfter = pixels.at (boxProbe);
    // What the editor itself draws there now; a page behind may share the box's grey.
    const auto drawnThere = editor->createComponentSnapshot ({ boxProbe.x, boxProbe.y, 1, 1 })
                                .getPixelAt (0, 0)
                                .getARGB()
                          & 0xffffffu;

    std::cout << "titles: " << titles.joinIntoString (" | ") << std::endl;
    std::cout << "box on screen in " << boxSeen << " looks, editor darkened in " << darkenedSeen
              << ", bar filled from " << leastFill << " to " << mostFill << " px" << std::endl;

    int result = 0;
    if (! added)
        result = fail ("the folder never reached the library");
    else if (boxSeen == 0)
        result = fail ("the window never showed the modal box");
    else if (darkenedSeen == 0)
        result = fail ("the editor around the box was never darkened");
    else if (mostFill <= leastFill)
        result = fail ("the progress bar never filled on screen");
    else if (! reported)
        result = fail ("the box never showed the scan's report, it shows \"" + modals->getTitleText() + "\"");
    else if (! reportOnScreen)
        result = fail ("the report's box was not on the window");
    else if (! boxGone)
        result = fail ("the box stayed after the job, titled \"" + modals->getTitleText() + "\"");
    else if (brightness (cornerAfter) < brightness (cornerBefore))
        result = fail ("the editor stayed darkened after the job: " + juce::String::toHexString ((int) cornerBefore)
                       + " before, " + juce::String::toHexString ((int) cornerAfter) + " after");
    else if (boxCornerAfter == (Modals::boxColour & 0xffffffu) && drawnThere != boxCornerAfter)
        result = fail ("the box's grey stayed on the window");
    close();
    if (result == 0)
        std::cout << "ok" << std::endl;
    return result;
}
