#pragma once

#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

class AppActions;

// A download link of the pack information panel: the download icon and its
// label; while busy a turning wait sign replaces the icon. A right click runs
// the secondary action instead of a click. Message thread.
class DownloadButton : public juce::Button,
                       public juce::Timer
{
public:
    explicit DownloadButton (const juce::String& label);
    ~DownloadButton() override;

    void setHelpText (const juce::String& title, const juce::String& text);
    void setBusy (bool shouldBeBusy);
    bool isBusy() const noexcept { return busy; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback() override;

    std::function<void()> onSecondaryClick;
    AppActions* actions = nullptr;

    static constexpr int spinMs = 66;

private:
    std::unique_ptr<juce::Drawable> whiteIcon, overIcon, disabledIcon;
    juce::String label;
    bool busy = false;
    juce::String helpTitle, helpText;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadButton)
};

} // namespace vexa
