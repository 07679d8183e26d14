#pragma once

#include "ui/kit/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{

class AppActions;
class AudioLibraryItem;

// The status column of the sample table: a grey file for a local sample, a
// green one for a downloaded one, a download button for an online one and a
// ring that eases towards the progress of a running download. Message thread.
class StatusCell : public juce::Component,
                   public juce::ChangeListener,
                   public juce::SettableTooltipClient,
                   private juce::Timer
{
public:
    using ItemPtr = std::shared_ptr<AudioLibraryItem>;

    StatusCell();
    ~StatusCell() override;

    void setActions (AppActions* controller) noexcept { actions = controller; }
    void setItem (ItemPtr item);

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // The store's download of one sample and its cancelling; unset until the
    // download engine is wired in.
    std::function<void (const ItemPtr&)> onDownload, onCancelDownload;
    // The right-click menu; tests replace it. Returns the chosen id, 0 for none.
    std::function<int (juce::PopupMenu&)> showMenu;

    float getDisplayedProgress() const noexcept { return displayedProgress; }
    bool isAnimating() const noexcept { return isTimerRunning(); }
    juce::Button& getDownloadButton() noexcept { return downloadButton; }
    // One step of the ring, as the timer runs it.
    void advanceProgress();

    static juce::String tooltipFor (int status);

    static constexpr int tickMs = 50;
    static constexpr float maxStepPerTick = 0.01f;
    // The ease never lands exactly on 1: closer than this counts as done.
    static constexpr float doneEpsilon = 0.001f;
    static constexpr int cancelDownloadId = 1;

private:
    void timerCallback() override { advanceProgress(); }
    void updateFromItem();

    AppActions* actions = nullptr;
    ItemPtr item;
    // What paint draws, and what it last drew: a cell given another sample
    // that looks the same draws nothing again.
    juce::String look() const;
    juce::String paintedLook;
    IconButton downloadButton;
    std::unique_ptr<juce::Drawable> localIcon, downloadedIcon;
    float displayedProgress = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusCell)
};

} // namespace vexa
