/*
 * Shows a sample's download status as an icon, a button or a progress ring, and passes download
 * and cancel requests on through callbacks. setItem hands the cell its sample; later changes to
 * that sample arrive through changeListenerCallback and go to updateFromItem, which sets the
 * button and tooltip and starts or stops the timer. Each tick runs advanceProgress, which moves
 * displayedProgress towards the real progress. paint and look both read that value, so the ring
 * shows the eased figure and not the byte count.
 */
#include "ui/browser/StatusCell.h"

#include "controller/AppActions.h"
#include "state/AudioLibraryItem.h"
#include "ui/kit/ItemListening.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

StatusCell::StatusCell()
    : downloadButton ("Download sample", Icons::source ("cloud_dl_icn"), juce::translate ("Online sample"), juce::Colours::white,
                      juce::Colour (Palette::hover)),
      localIcon (Icons::create ("local_file_icn", juce::Colour (Palette::dimGrey))),
      downloadedIcon (Icons::create ("local_file_icn", juce::Colour (Palette::success)))
{
    addChildComponent (downloadButton);
    // The true also brings events from components nested inside the button, which is why mouseUp
    // checks isParentOf as well.
    downloadButton.addMouseListener (this, true);
    downloadButton.onStateChange = [this]
    {
        if (actions == nullptr)
            return;
        auto* layout = actions->getModel().getLayoutState();
        const auto state = downloadButton.getState();
        if (state == juce::Button::buttonOver)
        {
            layout->helpParameter = juce::String ("Download sample");
            layout->helpText = juce::String ("Click to download this sample.\nRight click for more options.");
        }
        else if (state == juce::Button::buttonNormal)
        {
            layout->helpParameter = juce::String();
            layout->helpText = juce::String();
        }
    };
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };
}

StatusCell::~StatusCell()
{
    // The sample is shared and can outlive the cell, so it must not keep a pointer to it as a
    // listener.
    if (item != nullptr)
        item->removeChangeListener (this);
}

juce::String StatusCell::tooltipFor (int status)
{
    switch (status)
    {
        case DownloadStatus::local:
            return juce::translate ("Local user sample");
        case DownloadStatus::downloaded:
            return juce::translate ("Sample downloaded");
        case DownloadStatus::downloading:
            return juce::translate ("Currently downloading");
        default:
            return {};
    }
}

void StatusCell::setItem (ItemPtr newItem)
{
    // Has to come first, since everything below reads the new item.
    ItemListening::swap (item, std::move (newItem), *this);
    downloadButton.setVisible (item != nullptr && item->getDownloadStatus() == DownloadStatus::remote);
    setTooltip (item != nullptr ? tooltipFor (item->getDownloadStatus()) : juce::String());
    // A cell handed another row stops easing the previous row's ring.
    if (item == nullptr || item->getDownloadStatus() != DownloadStatus::downloading)
        stopTimer();
    if (look() != paintedLook)
        repaint();
}

// The ring's progress is part of the look because paint draws from it. A cell without an item
// looks the same as one never painted, so it asks for no repaint.
juce::String StatusCell::look() const
{
    if (item == nullptr)
        return {};
    const auto status = item->getDownloadStatus();
    if (status == DownloadStatus::downloading)
        return "downloading " + juce::String (displayedProgress);
    return juce::String ((int) status);
}

void StatusCell::resized()
{
    downloadButton.setBounds (3, 8, 15, 12);
}

void StatusCell::paint (juce::Graphics& g)
{
    // Noted before the early return, so that an emptied cell is remembered as drawn empty.
    paintedLook = look();
    if (item == nullptr)
        return;
    // Icons and ring share a centre 7 pixels left of the middle: in a cell 40 wide it is at 13,
    // and an icon spans 6.5 to 19.5.
    const float centreX = (float) getWidth() / 2.0f - 7.0f;
    const float centreY = (float) getHeight() / 2.0f;
    const juce::Rectangle<float> iconArea { centreX - 6.5f, centreY - 6.0f, 13.0f, 12.0f };

    switch (item->getDownloadStatus())
    {
        case DownloadStatus::local:
            if (localIcon != nullptr)
                localIcon->drawWithin (g, iconArea, juce::RectanglePlacement::stretchToFit, 1.0f);
            break;
        case DownloadStatus::downloaded:
            if (downloadedIcon != nullptr)
                downloadedIcon->drawWithin (g, iconArea, juce::RectanglePlacement::stretchToFit, 1.0f);
            break;
        case DownloadStatus::downloading:
            VexaLookAndFeel::drawProgressRing (g, centreX, centreY, displayedProgress, 13.0f, 3.0f, false);
            break;
        // An online sample needs no drawing here, as the download button is visible in its place.
        default:
            break;
    }
}

void StatusCell::advanceProgress()
{
    // The ring stops once the download is over, or when it has all but arrived.
    if (item == nullptr || item->getDownloadStatus() != DownloadStatus::downloading)
    {
        stopTimer();
        repaint();
        return;
    }
    // A total of 0 would mean dividing by zero, so the ring stays where it is until a size is
    // known.
    if (const auto total = item->getTotalBytes(); total != 0)
    {
        const auto target = (float) ((double) item->getBytesReceived() / (double) total);
        // Moves a tenth of the remaining way, at most 0.01 a tick. Towards 0.5 the ring goes from
        // 0 to 0.01, as the tenth would be 0.05, but from 0.45 it adds just 0.005. It never runs
        // backwards: a target below the shown value is waited out.
        if (displayedProgress < target)
            displayedProgress += juce::jmin ((target - displayedProgress) / 10.0f, maxStepPerTick);
    }
    repaint();
    if (displayedProgress >= 1.0f - doneEpsilon)
    {
        // The repaint requested above is carried out later, so it already draws the full ring.
        displayedProgress = 1.0f;
        stopTimer();
    }
}

void StatusCell::updateFromItem()
{
    const auto status = item->getDownloadStatus();
    downloadButton.setVisible (status == DownloadStatus::remote);
    // Changes that come in while the timer runs must not send the ring back to 0, so only the
    // first one starts it.
    if (status == DownloadStatus::downloading && ! isTimerRunning())
    {
        displayedProgress = 0.0f;
        startTimer (tickMs);
    }
    else if (status != DownloadStatus::downloading)
    {
        stopTimer();
    }
    setTooltip (tooltipFor (status));
    repaint();
}

void StatusCell::mouseUp (const juce::MouseEvent& e)
{
    if (item == nullptr)
        return;
    if (e.eventComponent == &downloadButton || downloadButton.isParentOf (e.eventComponent))
    {
        if (e.mods.isLeftButtonDown())
        {
            displayedProgress = 0.0f;
            if (onDownload != nullptr)
                onDownload (item);
        }
        // Leaves for any button, so a right click on the download button does not go on to the
        // cancel menu.
        return;
    }
    if (e.eventComponent == this && e.mods.isRightButtonDown() && item->getDownloadStatus() == DownloadStatus::downloading)
    {
        juce::PopupMenu menu;
        menu.addItem (cancelDownloadId, juce::translate ("Cancel download"));
        // The menu's loop lets other messages in: the table may drop this cell,
        // or hand it another sample, meanwhile.
        const juce::Component::SafePointer<StatusCell> self (this);
        // This copy keeps the sample alive and makes sure the one that was clicked is cancelled,
        // even if the cell shows another by then.
        const auto clicked = item;
        const auto chosen = showMenu (menu);
        // self is tested first, because onCancelDownload is a member and is gone if the cell is.
        if (self != nullptr && chosen == cancelDownloadId && onCancelDownload != nullptr)
            onCancelDownload (clicked);
    }
}

void StatusCell::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Ignores anything but the current item, so updateFromItem can use item without a null check.
    if (source == item.get())
        updateFromItem();
}

} // namespace vexa
