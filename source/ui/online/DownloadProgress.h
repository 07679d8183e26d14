#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{

class AudioLibraryItem;

// The ring the selected-sample view shows while its sample downloads: it
// creeps towards the share of bytes received, by at most 0.01 a tick, and
// stops at the full ring. Reads the item's byte counts without a lock (they
// are atomic). Message thread.
class DownloadProgress : public juce::Component,
                         public juce::Timer
{
public:
    using ItemPtr = std::shared_ptr<AudioLibraryItem>;

    DownloadProgress();
    ~DownloadProgress() override;

    // Follows this item from an empty ring.
    void setItem (ItemPtr itemToFollow);
    // Asked for the item each time the ring is shown, when set.
    std::function<ItemPtr()> itemWhenShown;

    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void visibilityChanged() override;

    float getShownFraction() const noexcept { return shownFraction; }

    static constexpr int tickMs = 50;
    static constexpr float maxStep = 0.01f, closeEnough = 0.001f;

private:
    ItemPtr item;
    float shownFraction = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadProgress)
};

} // namespace vexa
