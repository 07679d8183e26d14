/*
 * Shows where a library folder lies, how many files it has and how far its tagging or analysis has
 * got. setSource() picks the folder, sets the resume arrow and decides whether the repaint timer
 * runs. Each paint works out the status line afresh, so a timer tick only has to ask for a
 * repaint. The source is held weakly, and once it is gone the panel draws nothing and ignores
 * clicks.
 */
#include "ui/sidepanel/InfoOverlay.h"

#include "controller/AppActions.h"
#include "controller/LibraryActions.h"
#include "controller/LocationFilterActions.h"
#include "ui/kit/Palette.h"

namespace vexa
{

namespace
{
    constexpr juce::uint32 redColour = Palette::error, blueColour = Palette::accent, greenColour = Palette::successLit;
} // namespace

InfoOverlay::InfoOverlay() = default;

InfoOverlay::~InfoOverlay()
{
    stopTimer();
}

void InfoOverlay::init()
{
    addAndMakeVisible (tooltipArea);
    // Added after the tooltip area, which covers the whole panel, so the arrow lies in front of
    // it. It stays hidden until setSource() calls for it.
    addChildComponent (resumeButton);
    resumeButton.setScale (0.7f);
    resumeButton.setTooltip (TRANS ("Click to resume tagging"));
    resumeButton.onClick = [this]
    {
        if (actions == nullptr)
            return;
        // This is the controller's timer, not the panel's own. It and the analysis are stopped
        // before the refresh is asked for.
        actions->stopTimer();
        actions->stopAnalysis();
        resumeButton.setVisible (false);
        actions->getLibraryActions().refreshSources();
    };
    resumeButton.setBounds (215, 51, 13, 13);
    tooltipArea.setBounds (0, 0, 237, 75);
}

void InfoOverlay::setSource (const std::shared_ptr<FileSource>& newSource)
{
    // Stored first, because updateTimer() reads it. A null source hides the arrow and stops the
    // timer.
    source = newSource;
    setVisible (true);
    resumeButton.setVisible (newSource != nullptr
                             && newSource->hasStatus (SourceStatus::Tagging | SourceStatus::NeedsRefresh));
    updateTimer();
    repaint();
}

// The order of the checks matters when a source has several states at once: the first match wins,
// so a needed refresh hides any progress.
InfoOverlay::StatusLine InfoOverlay::statusLineFor (const FileSource& s)
{
    const auto files = s.getFileCount();
    if (s.hasStatus (SourceStatus::NeedsRefresh))
        return { TRANS ("Needs Refresh"), juce::Colour (redColour), {} };
    if (s.hasStatus (SourceStatus::KeepMissing))
        return { TRANS ("Missing"), juce::Colour (redColour), {} };
    if (s.hasStatus (SourceStatus::Scanning | SourceStatus::Tagging))
    {
        // Widened before multiplying, as 30 million files times 100 no longer fits in 32 bits. The
        // division rounds down, so 199 of 200 shows 99, and an empty folder shows 0 instead of
        // dividing by zero.
        const auto percent = files > 0 ? juce::String ((int) ((juce::int64) s.getTaggedCount() * 100 / files))
                                       : juce::String ("0");
        return { TRANS ("Tagging - ") + percent + TRANS ("% *Paused*"), juce::Colour (blueColour), {} };
    }
    if (s.hasStatus (SourceStatus::Analysing))
    {
        if (files <= 0)
            return { TRANS ("Analysing - ") + "0%", juce::Colour (blueColour), TRANS ("Analysed - ") + "0 samples" };
        const auto percent = (double) s.getAnalysedCount() * 100.0 / files;
        return { TRANS ("Analysing - ") + juce::String (percent, 1) + "%", juce::Colour (blueColour),
                 TRANS ("Analysed - ") + juce::String (s.getAnalysedCount()) + " / " + juce::String (files) + " samples" };
    }
    return { TRANS ("Up to date"), juce::Colour (greenColour), {} };
}

void InfoOverlay::paint (juce::Graphics& g)
{
    // The lock keeps the source alive until painting is done.
    const auto s = source.lock();
    if (s == nullptr)
        return;

    g.setColour (juce::Colour (Palette::mid));
    g.fillRoundedRectangle (0.0f, 0.0f, 237.0f, 75.0f, 2.0f);

    g.setColour (juce::Colour (Palette::grey99));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    // Right-aligned without an ellipsis: a long path keeps its end in view.
    g.drawText (s->getRoot().getFullPathName(), 10, 10, 217, 15, juce::Justification::centredRight, false);
    g.drawText ("(" + juce::String (s->getFileCount()) + TRANS (" audio files)"), 10, 30, 217, 15,
                juce::Justification::centredRight, true);

    const auto line = statusLineFor (*s);
    // Set while painting, so the tooltip always matches the line drawn with it.
    tooltipArea.setTooltip (line.tooltip);
    g.setColour (line.colour);
    // With the arrow showing, the text ends at 212, 3 pixels before the arrow at 215; without it,
    // the text runs to 227 like the lines above.
    g.drawText (line.text, 10, 50, resumeButton.isVisible() ? 202 : 217, 15, juce::Justification::centredRight, true);
}

void InfoOverlay::mouseUp (const juce::MouseEvent& e)
{
    // Converted to panel coordinates, whichever component the event came from. Only the band of
    // the path line, from y 10 up to the file count at 30, opens the folder.
    const auto position = e.getEventRelativeTo (this).getPosition();
    if (position.x < 10 || position.x >= 227 || position.y < 10 || position.y >= 30)
        return;
    if (const auto s = source.lock(); s != nullptr && actions != nullptr)
        actions->getLocationFilterActions().showSourceFolder (s->getId());
}

void InfoOverlay::parentHierarchyChanged()
{
    // Adding the panel to a parent can start the timer, and removing it stops the repaints.
    updateTimer();
}

void InfoOverlay::updateTimer()
{
    const auto s = source.lock();
    if (getParentComponent() != nullptr && s != nullptr && s->hasStatus (SourceStatus::BeingAnalysed))
        startTimer (40);
    else
        stopTimer();
}

void InfoOverlay::timerCallback()
{
    repaint();
}

} // namespace vexa
