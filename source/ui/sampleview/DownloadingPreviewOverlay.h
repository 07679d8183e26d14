#pragma once

#include "ui/kit/WarningIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// Covers the waveform of a store sample while its preview is fetched
// ("Preview downloading..." with a spinner) or cannot be had (the error
// text with a warning icon). Message thread.
class DownloadingPreviewOverlay : public juce::Component,
                                  private juce::Timer
{
public:
    DownloadingPreviewOverlay();

    void setMessage (bool showMessage, bool noPreview);
    bool isShowingMessage() const noexcept { return showMessage; }
    bool isNoPreview() const noexcept { return noPreview; }
    juce::String getText() const;

    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

    static constexpr const char* downloadingText = "Preview downloading...";
    static constexpr const char* noPreviewText = "No preview available.  Download the sample to hear it.";
    static constexpr const char* errorText = "Error downloading preview.  Check your internet connection.";

private:
    void timerCallback() override { repaint(); }

    WarningIcon warningIcon;
    bool showMessage = false, noPreview = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadingPreviewOverlay)
};

} // namespace vexa
