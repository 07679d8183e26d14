#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

class ProductActions;

// The separate "Downloads" desktop window of an instance's store actions,
// showing their downloads view; its close button closes it through them.
// Message thread.
class CurrentDownloadsDocumentWindow : public juce::DocumentWindow
{
public:
    explicit CurrentDownloadsDocumentWindow (ProductActions& owner);

    void closeButtonPressed() override;

    // Beside the editor on its right, kept inside the displays' usable area.
    static juce::Rectangle<int> besideEditor (juce::Rectangle<int> editorOnScreen, juce::Rectangle<int> usableArea);
    // A restored place may lie off every screen or beyond the size limits (a
    // saved state of another machine, or edited): it is brought back within both.
    static juce::Rectangle<int> keptOnScreen (juce::Rectangle<int> bounds, juce::Rectangle<int> usableArea);
    // Restores a saved place and size, then keeps it on the screen.
    void restorePlace (const juce::String& state);

    static constexpr const char* title = "Downloads";
    static constexpr juce::uint32 background = 0xff0a0a0a;
    static constexpr int width = 300, height = 300, minHeight = 200, maxHeight = 800;

private:
    ProductActions* const owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurrentDownloadsDocumentWindow)
};

} // namespace vexa
