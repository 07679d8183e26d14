/*
 * Runs a modal box: a darkened backdrop and a centred box with a title, text or a caller's
 * component, a progress bar or spinner, and up to two buttons. The show functions set up the parts
 * and start a timer; the buttons, keys and backdrop clicks end in close, which hides the box and
 * then reports to the callback. show drops the previous callback, so setOnClose has to come after
 * it. Title, body and progress changes made while the box is up are stored, and the timer brings
 * them to the screen on its next tick.
 */
#include "ui/kit/Modals.h"

#include <cmath>

namespace vexa
{
namespace
{
    const double fullBar = std::nextafter (1.0, 0.0);
} // namespace

void Modals::Background::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (boxColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}

// Only stores the text, under the lock paint also takes; the repaint is left to the caller.
void Modals::TitleText::setText (const juce::String& newText)
{
    const juce::ScopedLock sl (lock);
    text = newText;
}

juce::String Modals::TitleText::getText() const
{
    const juce::ScopedLock sl (lock);
    return text;
}

void Modals::TitleText::setCentred (bool shouldCentre)
{
    centred = shouldCentre;
}

void Modals::TitleText::paint (juce::Graphics& g)
{
    const juce::ScopedLock sl (lock);
    g.setColour (juce::Colours::white);
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 20.0f));
    g.drawText (text, getLocalBounds(),
                centred ? juce::Justification::centredTop : juce::Justification::topLeft, true);
}

void Modals::BodyText::setText (const juce::String& text, int width)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, (*fonts)[EmbeddedFonts::signikaRegular13], juce::Colour (bodyColour));
    juce::TextLayout newLayout;
    // The 40 are the two 20 pixel side margins of resized(), so a 400 wide box wraps at 360. The
    // height is beyond any real text, so getTextHeight gives the full wrapped height. The layout
    // is made outside the lock, and paint waits only for the move.
    newLayout.createLayout (attributed, (float) juce::jmax (width - 40, 1), 10000000.0f);

    const juce::ScopedLock sl (lock);
    layout = std::move (newLayout);
}

int Modals::BodyText::getTextHeight() const
{
    const juce::ScopedLock sl (lock);
    return (int) std::ceil (layout.getHeight());
}

void Modals::BodyText::paint (juce::Graphics& g)
{
    const juce::ScopedLock sl (lock);
    layout.draw (g, getLocalBounds().toFloat());
}

Modals::Spinner::Spinner()
{
    setSize (spinnerSize, spinnerSize);
    setInterceptsMouseClicks (false, false);
}

void Modals::Spinner::paint (juce::Graphics& g)
{
    getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colour (spinnerColour), 0, 0, getWidth(), getHeight());
}

Modals::Modals (AppActions* controller)
{
    actions = controller;
    setName ("Modals");
    setWantsKeyboardFocus (true);
    addKeyListener (this);

    addAndMakeVisible (background);
    addAndMakeVisible (title);
    title.setInterceptsMouseClicks (false, false);
    addChildComponent (body);
    body.setInterceptsMouseClicks (false, false);
    addChildComponent (okButton);
    addChildComponent (cancelButton);
    addChildComponent (progressBar);
    addChildComponent (spinner);
    addChildComponent (warningIcon);
    showEveryTime.setButtonText (juce::translate ("Show this every time"));
    showEveryTime.setSize (150, 15);
    showEveryTime.setToggleState (true, juce::dontSendNotification);
    addChildComponent (showEveryTime);

    okButton.onClick = [this]
    { clickOk(); };
    cancelButton.onClick = [this]
    { clickCancel(); };

    setVisible (false);
    init();
}

Modals::~Modals()
{
    stopTimer();
    removeKeyListener (this);
}

// Only detaches the component; it is not deleted here.
void Modals::removeContent()
{
    if (content != nullptr)
        removeChildComponent (content.getComponent());
    content = nullptr;
}

int Modals::buttonsExtra() const
{
    // With the 57 that setBodyText adds, this makes the button height plus 107 used in show().
    return okButton.isVisible() || cancelButton.isVisible() ? okButton.getHeight() + 50 : 0;
}

void Modals::show (const juce::String& titleText, const juce::String& bodyText, int flags, bool bodyIsText,
                   const juce::String& okText, const juce::String& cancelText, int width, int minimumHeight)
{
    // showComponent and showActionComponent have already put their content in, and pass
    // keepContent so that it survives this.
    if ((flags & keepContent) == 0)
        removeContent();

    boxWidth = width;
    minHeight = minimumHeight;
    setVisible (true);
    toFront (false);
    setTitleText (titleText);
    title.setCentred ((flags & centreTitle) != 0);

    const auto showOk = (flags & okButtonFlag) != 0;
    const auto showCancel = (flags & cancelButtonFlag) != 0;
    okButton.setVisible (showOk);
    okButton.setText (showOk && okText.isNotEmpty() ? okText : juce::translate ("OK"));
    cancelButton.setVisible (showCancel);
    cancelButton.setText (showCancel && cancelText.isNotEmpty() ? cancelText : juce::translate ("Cancel"));

    int baseHeight = 0;
    if (bodyIsText)
    {
        body.setText (bodyText, width);
        body.setVisible (true);
        baseHeight = body.getTextHeight();
    }
    else
    {
        body.setVisible (bodyText.isNotEmpty());
        // Content is measured here and only positioned in resized(), so it needs its size before
        // it is shown.
        baseHeight = content != nullptr ? content->getHeight() : 0;
    }

    progressBar.setVisible ((flags & progressBarFlag) != 0);
    spinner.setVisible ((flags & spinnerFlag) != 0);
    if (spinner.isVisible())
        spinner.start();
    else
        spinner.stop();
    warningIcon.setVisible ((flags & warningIconFlag) != 0);

    // A 60 high text with 30 high buttons asks for 197. resized() takes 40 for margins and 37 for
    // the title, which leaves 120: 80 for the text and the space under it, 10 free and 30 for the
    // buttons.
    boxHeight = juce::jmax (minHeight, baseHeight + (showOk || showCancel ? okButton.getHeight() + 107 : 57));

    result = none;
    progress = 0.0;
    shownProgress = 0.0;
    // A box shown over an open one replaces it without reporting a result for it.
    onClose = nullptr;
    keepCallback = false;
    returnOk = (flags & returnIsOk) != 0;
    escapeCancel = (flags & escapeIsCancel) != 0;
    backdropCancel = (flags & backdropClickIsCancel) != 0;
    showEveryTime.setVisible ((flags & showEveryTimeToggle) != 0);
    showEveryTime.setButtonText (juce::translate ("Show this every time"));

    startTimer (timerIntervalMs);
    resized();
    repaint();
    // Focus can only be taken inside a window; with it, Return and Escape reach keyPressed.
    if (getPeer() != nullptr)
        grabKeyboardFocus();
}

void Modals::showComponent (const juce::String& titleText, juce::Component* newContent, int flags, int width,
                            int minimumHeight)
{
    // The old content goes before the pointer is overwritten, or it would stay a child of this
    // component.
    removeContent();
    body.setVisible (false);
    content = newContent;
    if (newContent != nullptr)
        addAndMakeVisible (newContent);
    show (titleText, {}, flags | keepContent, false, {}, {}, width, minimumHeight);
}

void Modals::showActionComponent (const juce::String& titleText, ActionComponent* newContent)
{
    removeContent();
    body.setVisible (false);
    content = newContent;
    if (newContent != nullptr)
    {
        setActionsAndInit (*newContent, actions);
        addAndMakeVisible (newContent);
    }
    // The content was added last and would otherwise lie over the buttons.
    okButton.toFront (false);
    cancelButton.toFront (false);
    show (titleText, {}, okButtonFlag | cancelButtonFlag | keepContent, false, {}, {}, defaultWidth,
          defaultMinHeight);
}

// Takes the box down without a report; close() calls this first and reports afterwards.
void Modals::hide()
{
    if (spinner.isVisible())
        spinner.stop();
    body.setText ({}, boxWidth);
    body.setVisible (false);
    setVisible (false);
    removeContent();
    stopTimer();
}

void Modals::setProgress (double value)
{
    // Stored only; timerCallback passes it on to shownProgress. A value such as 1.7 becomes 1.
    progress = juce::jlimit (0.0, 1.0, value);
}

void Modals::setTitleText (const juce::String& text)
{
    title.setText (text);
    pendingChange = true;
}

juce::String Modals::getTitleText() const
{
    return title.getText();
}

void Modals::setBodyText (const juce::String& text)
{
    body.setText (text, boxWidth);
    // Without a width there is no box to size, so only the text is stored.
    if (boxWidth != 0)
    {
        boxHeight = juce::jmax (minHeight, body.getTextHeight() + 57 + buttonsExtra());
        body.setVisible (true);
        pendingChange = true;
    }
}

void Modals::setToggleText (const juce::String& text)
{
    showEveryTime.setButtonText (text);
}

void Modals::setOnClose (CloseCallback callback, bool keep)
{
    onClose = std::move (callback);
    keepCallback = keep;
}

void Modals::ask (const Question& question)
{
    show (question.title, question.body, question.flags, true, question.okText, question.cancelText,
          question.width, question.minHeight);
    // show clears onClose, so the answer is installed after it. The lambda holds its own copy of
    // the function, and the question need not outlive this call.
    if (question.onClose != nullptr)
        setOnClose ([answer = question.onClose] (bool ok, bool)
                    { answer (ok); });
}

void Modals::clickOk()
{
    close (okPressed);
}

void Modals::clickCancel()
{
    close (cancelPressed);
}

void Modals::close (int resultToReport)
{
    // Hidden first, since the callback may show another box, which a later hide would take down.
    hide();
    result = resultToReport;
    if (onClose == nullptr)
        return;

    const auto okWasPressed = resultToReport == okPressed;
    const auto everyTime = showEveryTime.getToggleState();
    if (keepCallback)
    {
        // A kept callback may still replace itself: run a copy.
        auto callback = onClose;
        callback (okWasPressed, everyTime);
        return;
    }

    // Taken out first, so the callback may show the next box and install the
    // callback that then stays.
    auto callback = std::move (onClose);
    // A moved-from std::function is in no certain state, so it is emptied explicitly, and before
    // the call, which may set a new one.
    onClose = nullptr;
    callback (okWasPressed, everyTime);
}

// Escape and Return are taken only when the box was shown with their flags; otherwise false lets
// the key travel on.
bool Modals::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && escapeCancel)
    {
        clickCancel();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey && returnOk)
    {
        clickOk();
        return true;
    }
    return false;
}

void Modals::mouseUp (const juce::MouseEvent& e)
{
    // A press on the backdrop keeps this as its event component even when released over the box,
    // so the release point is checked too.
    if (backdropCancel && e.eventComponent == this && ! background.getBounds().contains (e.getPosition()))
        clickCancel();
}

void Modals::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (backdropOpacity));
}

void Modals::timerCallback()
{
    // The framework's bar redraws itself on every poll while it reads 1 or
    // more: a finished job's box would repaint thirty times a second while
    // nothing moves. Just below 1 it draws the same full bar and rests.
    const auto value = juce::jmin (progress.load(), fullBar);
    if (value != shownProgress)
        shownProgress = value;

    // Only the box changes: the darkened editor around it stays as it was.
    if (pendingChange.exchange (false))
    {
        // The flag was cleared before the new layout, so a change made meanwhile is picked up on
        // the next tick. Both bounds are repainted, since a box that shrinks uncovers part of its
        // old area.
        const auto before = background.getBounds();
        resized();
        repaint (before.getUnion (background.getBounds()));
    }
}

void Modals::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    boxHeight = juce::jmin (boxHeight, h);
    const auto boxX = w / 2 - boxWidth / 2;
    const auto boxY = h / 2 - boxHeight / 2;
    background.setBounds (boxX, boxY, boxWidth, boxHeight);

    const auto left = boxX + 20;
    const auto top = boxY + 20;
    const auto innerWidth = juce::jmax (boxWidth - 40, 0);
    auto remaining = juce::jmax (boxHeight - 40, 0);

    const auto titleRow = juce::jmin (remaining, 37);
    remaining -= titleRow;
    auto titleX = left;
    auto titleWidth = innerWidth;
    if (warningIcon.isVisible())
    {
        warningIcon.setTopLeftPosition (left, top + 2);
        const auto shift = juce::jmin (innerWidth, warningIcon.getWidth() + 10);
        titleX += shift;
        titleWidth -= shift;
    }
    title.setBounds (titleX, top, titleWidth, titleRow);

    // Worked out before consume() lowers remaining, so the buttons stay at the bottom whatever
    // stands above them.
    const auto buttonY = top + titleRow + remaining - okButton.getHeight();
    const auto rightEdge = left + innerWidth + 5;
    okButton.setTopLeftPosition (rightEdge - okButton.getWidth(), buttonY);
    // In a 400 wide box at 300 the right edge is 685. An 80 wide OK starts at 605 and Cancel ends
    // at 594; with OK hidden, Cancel ends at 685 instead.
    const auto cancelRight = okButton.isVisible() ? okButton.getX() - 11 : rightEdge;
    cancelButton.setTopLeftPosition (cancelRight - cancelButton.getWidth(), buttonY);

    auto y = top + titleRow;
    // Hands out height from the top down and never more than is left, so in a box cut short the
    // later parts are given less or nothing.
    const auto consume = [&remaining, &y] (int wanted)
    {
        const auto taken = juce::jmin (remaining, wanted);
        remaining -= taken;
        y += taken;
        return taken;
    };
    if (progressBar.isVisible())
    {
        // Saved first, as consume() moves y and the order in which arguments are evaluated is not
        // fixed.
        const auto barY = y;
        progressBar.setBounds (left, barY, innerWidth, consume (30));
        consume (10);
    }
    if (body.isVisible())
    {
        const auto bodyY = y;
        body.setBounds (left, bodyY, innerWidth, consume (body.getTextHeight() + 20));
    }
    if (content != nullptr)
    {
        const auto contentY = y;
        content->setTopLeftPosition (boxX + 15, contentY);
        consume (content->getHeight());
    }
    if (spinner.isVisible())
        spinner.setTopLeftPosition (left + innerWidth / 2 - spinnerSize / 2, y + remaining / 2 - spinnerSize / 2);

    // The tick box sits left of the buttons on their row.
    showEveryTime.setTopLeftPosition (left, buttonY + (okButton.getHeight() - showEveryTime.getHeight()) / 2);
}

} // namespace vexa
