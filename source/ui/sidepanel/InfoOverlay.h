#pragma once

#include "state/FileSource.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/RefreshIconButton.h"
#include "ui/sidepanel/TooltipOverlay.h"

#include <memory>

namespace vexa
{

// The small status panel a library row's Info button opens in the editor's
// floating layer: the root path, the file count and one status line, with a
// resume arrow while tagging was interrupted. Holds its source weakly.
// Message thread.
class InfoOverlay : public ActionComponent,
                    private juce::Timer
{
public:
    InfoOverlay();
    ~InfoOverlay() override;

    void init() override;
    void setSource (const std::shared_ptr<FileSource>& source);
    std::shared_ptr<FileSource> getSource() const { return source.lock(); }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;

    struct StatusLine
    {
        juce::String text;
        juce::Colour colour;
        juce::String tooltip;
    };
    static StatusLine statusLineFor (const FileSource& source);

    RefreshIconButton resumeButton;
    TooltipOverlay tooltipArea;

private:
    void timerCallback() override;
    void updateTimer();

    std::weak_ptr<FileSource> source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoOverlay)
};

} // namespace vexa
