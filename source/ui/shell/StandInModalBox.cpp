/*
 * Shows one modal panel at a time, covering the parent and reporting which button closed it.
 * Showing stores the texts and layout, clears the last result and starts a timer; closing stops
 * the timer, hides the box and records the result. Title and body are shared under textLock and
 * progress is atomic, so the setters merely store and the next timer tick repaints.
 */
#include "ui/shell/StandInModalBox.h"

namespace vexa
{

StandInModalBox::StandInModalBox()
{
    setInterceptsMouseClicks (true, true);
    addChildComponent (okButton);
    addChildComponent (cancelButton);
    okButton.onClick = [this]
    { close (okResult); };
    cancelButton.onClick = [this]
    { close (ThreadWithModal::cancelResult); };
    setVisible (false);
}

StandInModalBox::~StandInModalBox()
{
    stopTimer();
}

void StandInModalBox::show (const juce::String& titleToShow, const juce::String& bodyToShow, int flagsToShow,
                            bool bodyIsText, const juce::String& okText, const juce::String& cancelText,
                            int width, int minHeight)
{
    {
        // The lock covers just the two strings, which setTitleText and setBodyText may be changing
        // at the same time.
        const juce::ScopedLock sl (textLock);
        title = titleToShow;
        body = bodyIsText ? bodyToShow : juce::String();
    }

    flags = flagsToShow;
    panelWidth = width;
    panelMinHeight = minHeight;
    // Cleared so that an earlier answer can't be read as the answer to this showing.
    result = 0;
    progress = 0.0;
    showing = true;

    okButton.setButtonText (okText.isNotEmpty() ? okText : juce::translate ("OK"));
    cancelButton.setButtonText (cancelText.isNotEmpty() ? cancelText : juce::translate ("Cancel"));
    okButton.setVisible ((flags & ThreadWithModal::okButtonFlag) != 0);
    cancelButton.setVisible ((flags & ThreadWithModal::cancelButtonFlag) != 0);

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    // setBounds calls resized only when the size changes, yet the panel's width and height may be
    // new, so the buttons are laid out explicitly.
    resized();
    setVisible (true);
    toFront (false);
    startTimer (repaintIntervalMs);
}

void StandInModalBox::hide()
{
    showing = false;
    stopTimer();
    setVisible (false);
}

void StandInModalBox::close (int resultToReport)
{
    // hide leaves result untouched, so a box hidden without a button press keeps the 0 set by
    // show.
    hide();
    result = resultToReport;
}

void StandInModalBox::setBodyText (const juce::String& text)
{
    const juce::ScopedLock sl (textLock);
    body = text;
}

void StandInModalBox::setTitleText (const juce::String& text)
{
    const juce::ScopedLock sl (textLock);
    title = text;
}

juce::Rectangle<int> StandInModalBox::getPanelArea() const
{
    // In a box 400 wide a 470 panel shrinks to 400; in one 600 wide it keeps 470 and is centred.
    const auto width = juce::jmin (getWidth(), panelWidth);
    const auto height = juce::jmin (getHeight(), panelMinHeight);
    return getLocalBounds().withSizeKeepingCentre (width, height);
}

void StandInModalBox::resized()
{
    auto buttons = getPanelArea().reduced (margin).removeFromBottom (buttonHeight);
    // Cancel takes the right end and OK the place left of it, 8 pixels apart. OK keeps that place
    // even when Cancel is hidden.
    cancelButton.setBounds (buttons.removeFromRight (buttonWidth));
    buttons.removeFromRight (margin / 2);
    okButton.setBounds (buttons.removeFromRight (buttonWidth));
}

void StandInModalBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (shadeColour));

    const auto panel = getPanelArea();
    g.setColour (juce::Colour (panelColour));
    g.fillRect (panel);

    juce::String titleText, bodyText;
    {
        // Copies are taken so the lock isn't held while drawing.
        const juce::ScopedLock sl (textLock);
        titleText = title;
        bodyText = body;
    }

    auto area = panel.reduced (margin);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (titleText, area.removeFromTop (24), juce::Justification::centredLeft, true);
    // Keeps the progress bar and body text clear of the button row.
    area.removeFromBottom (buttonHeight + margin / 2);

    if ((flags & ThreadWithModal::progressBarFlag) != 0)
    {
        auto bar = area.removeFromBottom (8).toFloat();
        g.setColour (juce::Colours::darkgrey);
        g.fillRect (bar);
        g.setColour (juce::Colours::white);
        // A progress of 0.25 fills a quarter of the bar; values outside 0 to 1 are limited for
        // drawing, not in storage.
        g.fillRect (bar.withWidth (bar.getWidth() * (float) juce::jlimit (0.0, 1.0, progress.load())));
    }

    g.setFont (juce::Font (14.0f));
    g.drawFittedText (bodyText, area, juce::Justification::topLeft, 6);
}

} // namespace vexa
