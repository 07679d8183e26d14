#pragma once

#include "ui/online/DownloadExtractRow.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/LeftPanelContentHeader.h"

#include <memory>
#include <vector>

namespace vexa
{

class ProductActions;
class ProductDownloadService;

// The downloads window's content: the "DOWNLOADS" heading and a scrolling
// list of one row per task of the download scheduler, rebuilt on each of its
// task-status messages and when it becomes visible. It belongs to the
// instance's store actions and follows the scheduler from its first init to
// its end, shown or not. Message thread.
class CurrentDownloadsView : public ActionComponent,
                             public juce::ChangeListener
{
public:
    // owner may be null (a view without store actions, as in a preview).
    CurrentDownloadsView (ProductDownloadService& downloads, ProductActions* owner);
    ~CurrentDownloadsView() override;

    void init() override;
    void resized() override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // Replaces the rows with one per task, in this order.
    void showTasks (const std::vector<CurrentTask::Ptr>& tasks);

    ProductDownloadService& getDownloads() noexcept { return downloads; }
    LeftPanelContentHeader& getHeader() noexcept { return header; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }
    const std::vector<std::unique_ptr<DownloadExtractRow>>& getRows() const noexcept { return rows; }

    static constexpr int rowHeight = 35, scrollBarRoom = 10;

private:
    void rebuildRows();

    LeftPanelContentHeader header;
    juce::Viewport viewport;
    juce::Component content;
    std::vector<std::unique_ptr<DownloadExtractRow>> rows;
    ProductDownloadService& downloads;
    ProductActions* productActions;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurrentDownloadsView)
};

} // namespace vexa
