/*
 * Turns the scheduler's task list into a scrolling column of rows under a fixed heading. A change
 * message, or the view becoming visible, leads to rebuildRows, which fetches the task states and
 * passes them to showTasks. That drops the old rows, builds new ones and lays them out through
 * resized. The rows refer back to this view and its service, so teardown stops listening first and
 * then destroys them.
 */
#include "ui/online/CurrentDownloadsView.h"

#include "controller/AppActions.h"
#include "online/ProductDownloadService.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"

namespace vexa
{

CurrentDownloadsView::CurrentDownloadsView (ProductDownloadService& downloadsToShow, ProductActions* owner)
    : downloads (downloadsToShow),
      productActions (owner)
{
}

CurrentDownloadsView::~CurrentDownloadsView()
{
    if (listening)
        downloads.removeTaskListener (this);
    content.removeAllChildren();
    rows.clear();
    viewport.setViewedComponent (nullptr, false);
}

void CurrentDownloadsView::init()
{
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);

    addAndInitialise (header);
    header.setTitle (TRANS ("DOWNLOADS"));
    header.repaint();

    // The flag keeps a repeated init from registering twice, and tells the destructor whether
    // there is a registration to undo.
    if (! listening)
        downloads.addTaskListener (this);
    listening = true;
}

void CurrentDownloadsView::resized()
{
    const auto layoutHeight = actions != nullptr ? actions->getModel().getLayoutState()->selectorBarHeight : 38;
    // In a view lower than the bar the heading takes the whole height, so the viewport gets zero
    // height and not a negative one.
    const auto h = juce::jmin (layoutHeight, getHeight());
    header.setBounds (0, 0, getWidth(), h);
    viewport.setBounds (0, h, getWidth(), getHeight() - h);

    // Ten rows make 350 px: in a 300 px viewport they become 10 px narrower, to leave the scroll
    // bar its room.
    const auto width = content.getHeight() > viewport.getHeight() ? getWidth() - scrollBarRoom : getWidth();

    for (auto& row : rows)
        row->setBounds (row->getX(), row->getY(), width, rowHeight);
}

void CurrentDownloadsView::visibilityChanged()
{
    if (isVisible())
        rebuildRows();
}

void CurrentDownloadsView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildRows();
}

void CurrentDownloadsView::rebuildRows()
{
    showTasks (downloads.getTaskStates());
}

void CurrentDownloadsView::showTasks (const std::vector<CurrentTask::Ptr>& tasks)
{
    content.removeAllChildren();
    rows.clear();
    rows.reserve (tasks.size());

    int y = 0;

    for (const auto& task : tasks)
    {
        auto row = std::make_unique<DownloadExtractRow> (task, this);
        row->setBounds (0, y, getWidth(), rowHeight);
        row->setProductActions (productActions);
        content.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
        y += rowHeight;
    }

    // The content height comes first because resized compares it with the viewport's. The explicit
    // call is needed since the view's own size has not changed.
    content.setBounds (0, 0, getWidth(), rowHeight * (int) rows.size());
    resized();
}

} // namespace vexa
