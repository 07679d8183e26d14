#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/IconImage.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{

class AppActions;
class AudioLibraryItem;

// The Type column of the sample table: a loop or one-shot icon once the
// sample is analysed; a right click offers to change it. Message thread.
class LoopIndicator : public juce::Component,
                      public juce::ChangeListener,
                      public juce::SettableTooltipClient
{
public:
    explicit LoopIndicator (AppActions* actions);
    ~LoopIndicator() override;

    void setItem (std::shared_ptr<AudioLibraryItem> item);
    void setHighlighted (bool highlighted);
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    std::function<void (const juce::MouseEvent&)> onRowClick;
    // The right-click menu; tests replace it. Returns the chosen id, 0 for none.
    std::function<int (juce::PopupMenu&)> showMenu;

    static juce::String tooltipFor (const AudioLibraryItem& item);

    static constexpr int toggleLoopId = 1002;
    static constexpr juce::uint32 colour = Palette::grey99;
    static constexpr juce::uint32 highlightColour = Palette::accent;
    static constexpr const char* waitingText = "Waiting to be analysed. Check the Libraries panel for progress status.";

private:
    // Each icon in the plain and the highlighted colour.
    IconImage loopImages[2], oneShotImages[2];
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    std::shared_ptr<AudioLibraryItem> item;
    // What paint draws, and what it last drew: a cell given another sample
    // that looks the same draws nothing again.
    juce::String look() const;
    juce::String paintedLook;
    AppActions* actions = nullptr;
    bool highlighted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopIndicator)
};

} // namespace vexa
