#pragma once

#include "online/CurrentTask.h"
#include "ui/kit/Palette.h"
#include "ui/online/PauseResumeButton.h"
#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

class CurrentDownloadsView;
class ProductActions;
class ProductDownloadService;

// One task of the downloads window: what it is doing, a progress ring while
// it runs, a right-click menu to cancel or clear it, and for the download-all
// row a pause/resume button. The row keeps its task alive; the scheduler
// updates the task's progress and state while the row repaints.
// Message thread.
class DownloadExtractRow : public juce::Component,
                           private juce::Timer
{
public:
    DownloadExtractRow (CurrentTask::Ptr task, CurrentDownloadsView* view);
    ~DownloadExtractRow() override;

    void setProductActions (ProductActions* actions);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    // Shows the task's menu at the mouse without waiting; false when the
    // task's state offers nothing. The answer acts on the state the task has
    // when it arrives, and only while the view is still there.
    static bool showTaskMenu (CurrentDownloadsView& view, const CurrentTask::Ptr& task);

    // The row's text and colour for a task state; the menu item (empty for
    // none) and what choosing it does.
    static juce::String textFor (const CurrentTask& task, bool paused);
    static juce::Colour colourFor (int state);
    static juce::String menuItemFor (int state);
    static void runMenuChoice (ProductDownloadService& downloads, const CurrentTask::Ptr& task, int chosen);

    const CurrentTask::Ptr& getTask() const noexcept { return task; }
    PauseResumeButton& getPauseButton() noexcept { return pauseButton; }
    bool isShowingProgress() const { return isTimerRunning(); }

    static constexpr int menuItemId = 100;
    static constexpr int repaintMs = 66;
    static constexpr juce::uint32 textColour = Palette::grey99, errorColour = Palette::error, separatorColour = Palette::dark;
    static constexpr float fontHeight = 14.0f, ringDiameter = 13.0f, ringWidth = 3.0f;

private:
    void timerCallback() override;
    void pauseClicked();

    CurrentTask::Ptr task;
    CurrentDownloadsView* view;
    PauseResumeButton pauseButton;
    ProductDownloadService& downloads;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    ProductActions* productActions = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadExtractRow)
};

} // namespace vexa
