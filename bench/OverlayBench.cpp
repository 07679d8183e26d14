// One animation frame of the editor's overlays on the message thread: a toast
// step (three toasts sliding, re-laid out) and the modal box's progress tick
// (new title and layout), each with the repaint it causes drawn into an
// editor-sized image, clipped to the area the frame repaints; and the small
// widgets' spinner and ring frames. The target is 1 ms a frame.

#include "ui/kit/ArrowButton.h"
#include "ui/kit/BusyOverlay.h"
#include "ui/kit/DraggingProgress.h"
#include "ui/kit/Modals.h"
#include "ui/editor/Notifications.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace vexa;

constexpr int editorWidth = 1110, editorHeight = 648;

void toastFrame (benchmark::State& state)
{
    Notifications notifications;
    notifications.setSize (editorWidth, editorHeight);
    juce::Image image (juce::Image::ARGB, editorWidth, editorHeight, true);
    int shown = 0;
    const auto refill = [&]
    {
        for (int i = 0; i < 3; ++i)
        {
            ToastMessage toast;
            toast.type = 1 + i;
            toast.text = "Toast " + juce::String (shown++) + ": the contents of one or more libraries has changed.";
            toast.flags = ToastMessage::autoCloseFlag | (i == 2 ? ToastMessage::firstButtonFlag | ToastMessage::secondButtonFlag : 0);
            toast.firstButtonText = "Yes";
            toast.secondButtonText = "No";
            notifications.showToast (toast);
        }
    };
    refill();
    for (auto _ : state)
    {
        notifications.step();
        if (notifications.getToasts().empty())
            refill();
        // What the frame repaints: the toasts' area.
        juce::Rectangle<int> area;
        for (const auto& toast : notifications.getToasts())
            area = area.getUnion (toast->getBounds());
        juce::Graphics g (image);
        g.reduceClipRegion (area.withLeft (editorWidth - Notifications::Toast::width));
        notifications.paintEntireComponent (g, false);
    }
}
BENCHMARK (toastFrame)->Unit (benchmark::kMicrosecond);

void modalFrame (benchmark::State& state)
{
    Modals modals;
    modals.setSize (editorWidth, editorHeight);
    modals.show ("Adding library", "Scanning the folder for audio files.", Modals::progressBarFlag | Modals::cancelButtonFlag,
                 true, {}, {}, Modals::defaultWidth, Modals::defaultMinHeight);
    juce::Image image (juce::Image::ARGB, editorWidth, editorHeight, true);
    int files = 0;
    for (auto _ : state)
    {
        modals.setProgress ((files % 2000) / 2000.0);
        modals.setTitleText ("Adding library: " + juce::String (++files) + " files");
        modals.resized();
        // What the tick repaints: the box.
        juce::Graphics g (image);
        g.reduceClipRegion (modals.getBoxBounds());
        modals.paintEntireComponent (g, false);
    }
}
BENCHMARK (modalFrame)->Unit (benchmark::kMicrosecond);

// The small widgets' animation frames: each tick repaints the whole widget.
void busyOverlayFrame (benchmark::State& state)
{
    BusyOverlay overlay;
    overlay.setSize (348, 400);
    juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        overlay.paintEntireComponent (g, false);
    }
}
BENCHMARK (busyOverlayFrame)->Unit (benchmark::kMicrosecond);

void busyArrowButtonFrame (benchmark::State& state)
{
    ArrowButton button;
    ActionComponent::setActionsAndInit (button, nullptr);
    button.setText ("Sign in");
    button.setBounds (0, 0, 300, 40);
    button.setBusy (true);
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
    }
}
BENCHMARK (busyArrowButtonFrame)->Unit (benchmark::kMicrosecond);

void dragRingFrame (benchmark::State& state)
{
    struct Ring : DraggingProgress
    {
        double progress = 0.0;
        double getProgress() const override { return progress; }
    } ring;
    juce::Image image (juce::Image::ARGB, ring.getWidth(), ring.getHeight(), true);
    for (auto _ : state)
    {
        ring.progress = ring.progress >= 1.0 ? 0.0 : ring.progress + 0.01;
        juce::Graphics g (image);
        ring.paintEntireComponent (g, false);
    }
}
BENCHMARK (dragRingFrame)->Unit (benchmark::kMicrosecond);
} // namespace
