/*
 * Turns a resting mouse into a bubble with a single timer. Entering starts the wait, the first
 * tick opens the bubble, and leaving either cancels the wait or closes what is open. A running
 * timer therefore means that the bubble is still to come.
 */
#include "ui/browser/LocationTag.h"

namespace vexa
{

LocationTag::LocationTag()
    : FixedFilterChip ("folder_icn", "LIBRARY", libraryWidth, true)
{
    setFolderMode (false);
}

LocationTag::~LocationTag()
{
    stopTimer();
    bubble.reset();
}

void LocationTag::setFolderMode (bool folder)
{
    folderMode = folder;
    setArtwork ("folder_icn", folder ? "FOLDER" : "LIBRARY", folder ? folderWidth : libraryWidth);
    if (folder)
        setTexts ("Searching in a folder", "Folder Filter Tag", "Your search is restricted to a specific library folder.");
    else
        setTexts ("Searching in a library", "Library Filter Tag",
                  "Your search is restricted to one or more specific libraries.");
}

void LocationTag::mouseEnter (const juce::MouseEvent& e)
{
    FixedFilterChip::mouseEnter (e);
    startTimer (bubbleDelayMs);
}

void LocationTag::mouseExit (const juce::MouseEvent& e)
{
    FixedFilterChip::mouseExit (e);
    if (isTimerRunning())
        stopTimer();
    else
        bubble.reset();
}

void LocationTag::timerCallback()
{
    // The timer would otherwise repeat, building a new bubble every 750 ms while the mouse stays.
    stopTimer();
    // The text is read only now, so one set during the wait still shows.
    bubble = std::make_unique<BubblePopover> (bubbleText);
    bubble->setAllowedPlacement (juce::BubbleComponent::above | juce::BubbleComponent::below);
    bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                          | juce::ComponentPeer::windowIgnoresKeyPresses);
    bubble->setVisible (true);
    bubble->setPosition (this, 5, 5);
}

} // namespace vexa
