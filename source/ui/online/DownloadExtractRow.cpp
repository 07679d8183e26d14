/*
 * Shows one task and offers the action that fits its state. The constructor reads the state once
 * to decide on the repaint timer and the pause button, while painting and the menu read it again,
 * as the scheduler may have changed it since. The static methods map a state to text, colour, menu
 * item and cancel call, so they work without a row. The menu answers later, through the view and
 * the task, because the row may be gone by then.
 */
#include "ui/online/DownloadExtractRow.h"

#include "online/ProductDownloadService.h"
#include "ui/online/CurrentDownloadsView.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    // Queued states do not count, so a waiting task gets neither the timer nor the ring.
    bool isRunning (int state)
    {
        return state == sampleDownloading || state == archiveDownloading || state == expanding;
    }
} // namespace

// The owner must not be null here, since the service reference is taken from it.
DownloadExtractRow::DownloadExtractRow (CurrentTask::Ptr taskToShow, CurrentDownloadsView* owner)
    : task (std::move (taskToShow)),
      view (owner),
      downloads (owner->getDownloads())
{
    const auto state = task->state.load();

    // This is the one place the timer starts. A task that begins to run later gets its ring when
    // the view builds a new row for it.
    if (isRunning (state))
        startTimer (repaintMs);

    if (state == downloadAllRow)
    {
        addAndMakeVisible (pauseButton);
        pauseButton.onClick = [this]
        { pauseClicked(); };
        // The button keeps its own paused flag, so it has to start from the service's state for
        // later toggles to agree.
        pauseButton.setPaused (downloads.isPaused());
    }
}

DownloadExtractRow::~DownloadExtractRow()
{
    stopTimer();
}

void DownloadExtractRow::setProductActions (ProductActions* actions)
{
    productActions = actions;
}

// For the download-all row the name opens the sentence: a name of "12" reads "12 samples in
// download queue", plus " (paused)" when paused. An unlisted state gives empty text.
juce::String DownloadExtractRow::textFor (const CurrentTask& t, bool paused)
{
    switch (t.state.load())
    {
        case sampleQueued:
        case archiveQueued:
            return TRANS ("Queued download: ") + t.name;
        case sampleDownloading:
        case archiveDownloading:
            return TRANS ("Downloading: ") + t.name;
        case expansionQueued:
            return TRANS ("Queued extract: ") + t.name;
        case expanding:
            return TRANS ("Extracting: ") + t.name;
        case downloadAllRow:
            return t.name + TRANS (" samples in download queue") + (paused ? TRANS (" (paused)") : juce::String());
        case taskFinished:
            return t.name + TRANS (" finished");
        case taskError:
            return TRANS ("Error downloading ") + t.name;
        default:
            return {};
    }
}

juce::Colour DownloadExtractRow::colourFor (int state)
{
    return juce::Colour (state == taskError ? errorColour : textColour);
}

// A finished task falls to the default. Its empty string is what makes showTaskMenu open nothing
// and return false.
juce::String DownloadExtractRow::menuItemFor (int state)
{
    switch (state)
    {
        case sampleQueued:
        case sampleDownloading:
        case archiveQueued:
        case archiveDownloading:
            return TRANS ("Cancel download");
        case expansionQueued:
        case expanding:
            return TRANS ("Cancel extraction");
        case downloadAllRow:
            return TRANS ("Cancel all downloads");
        case taskError:
            return TRANS ("Clear");
        default:
            return {};
    }
}

// A dismissed menu answers 0, which is not menuItemId, so nothing happens. The state is read
// afresh: if a queued extraction has started while its menu was open, the choice stops the running
// extraction and does not look in the queue. The running archive download and the running
// extraction are cancelled without naming a task, whereas the other single-task cases pass it on.
// Clearing a failed task goes through cancelDownload too.
void DownloadExtractRow::runMenuChoice (ProductDownloadService& service, const CurrentTask::Ptr& t, int chosen)
{
    if (chosen != menuItemId || t == nullptr)
        return;

    switch (t->state.load())
    {
        case sampleQueued:
        case sampleDownloading:
        case archiveQueued:
        case taskError:
            service.cancelDownload (t);
            break;
        case archiveDownloading:
            service.cancelZipDownload();
            break;
        case expansionQueued:
            service.cancelQueuedExtraction (t);
            break;
        case expanding:
            service.cancelExtraction();
            break;
        case downloadAllRow:
            service.cancelDownloadAllQueue();
            break;
        default:
            break;
    }
}

bool DownloadExtractRow::showTaskMenu (CurrentDownloadsView& owner, const CurrentTask::Ptr& t)
{
    const auto item = menuItemFor (t->state.load());

    if (item.isEmpty())
        return false;

    juce::PopupMenu menu;
    menu.addItem (menuItemId, item);

    // The rows are rebuilt on every status message: the answer may outlive
    // this row, so it holds the view (which lives with the store actions).
    const juce::Component::SafePointer<CurrentDownloadsView> safe (&owner);
    // The lambda holds its own copy of the task pointer, so the task outlives a rebuild of the
    // rows until the answer comes.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe, t] (int chosen)
                        {
                            if (safe != nullptr)
                                runMenuChoice (safe->getDownloads(), t, chosen); });
    return true;
}

void DownloadExtractRow::timerCallback()
{
    repaint();
}

void DownloadExtractRow::resized()
{
    // In a 300 px row the button spans 274 to 284, and the text box in paint ends at 270, so the
    // two do not overlap.
    pauseButton.setBounds (getWidth() - 26, 15, 10, 12);
}

void DownloadExtractRow::paint (juce::Graphics& g)
{
    const auto state = task->state.load();
    g.setColour (colourFor (state));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, fontHeight));
    g.drawText (textFor (*task, downloads.isPaused()), juce::Rectangle<int> (10, 0, getWidth() - 40, getHeight()),
                juce::Justification::centredLeft, true);

    // The ring follows the timer and not the state just read, so a row built while its task ran
    // keeps the ring until it is replaced.
    if (isTimerRunning())
        VexaLookAndFeel::drawProgressRing (g, (float) getWidth() - 20.0f, (float) getHeight() * 0.5f,
                                           task->progress.load(), ringDiameter, ringWidth, false);

    if (state == downloadAllRow)
    {
        g.setColour (juce::Colour (separatorColour));
        g.fillRect (10, getHeight() - 2, getWidth() - 20, 2);
    }
}

void DownloadExtractRow::mouseUp (const juce::MouseEvent& e)
{
    // On release the modifiers still include the button that was let go, so this test recognises a
    // right click.
    if (e.mods.isRightButtonDown() && view != nullptr)
        showTaskMenu (*view, task);
}

void DownloadExtractRow::pauseClicked()
{
    // The service and the button hold separate paused flags, so both are toggled. The last repaint
    // renews the " (paused)" text, which reads the service's flag.
    downloads.togglePause();
    pauseButton.togglePaused();
    pauseButton.repaint();
    repaint();
}

} // namespace vexa
