/*
 * Runs a stack of toasts from one shared timer. showToast() restarts a live toast with the same
 * text or adds a new one, and starts the timer if it is idle. Each step() ticks the toasts, erases
 * the finished ones and lays out the rest, and the timer stops once none are left. Clicks and
 * answers only set a close request, which tick() acts on in a later step, so the click handler
 * does not itself remove the toast.
 */
#include "ui/editor/Notifications.h"

#include "ui/kit/Palette.h"

namespace vexa
{

Notifications::Toast::Toast (const ToastMessage& message, juce::LookAndFeel& lookAndFeel)
{
    addChildComponent (firstButton);
    addChildComponent (secondButton);
    // Set before setUp(), which asks the look and feel for the button widths. It belongs to
    // Notifications, declared there ahead of the toasts, and so outlives them.
    firstButton.setLookAndFeel (&lookAndFeel);
    secondButton.setLookAndFeel (&lookAndFeel);
    firstButton.onClick = [this]
    { answer (true); };
    secondButton.onClick = [this]
    { answer (false); };
    setUp (message);
    setSize (width, contentHeight + 20);
}

void Notifications::Toast::setUp (const ToastMessage& message)
{
    type = message.type;
    flags = message.flags;
    text = message.text;
    onAnswer = message.onAnswer;
    firstText = message.firstButtonText;
    secondText = message.secondButtonText;

    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::left);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, (*fonts)[EmbeddedFonts::signikaRegular13], juce::Colours::white);
    layout.createLayout (attributed, 270.0f);
    // Shrunk to the lines' actual extent.
    layout.recalculateSize();
    // The height of the coloured box, not of the component, which is 20 px higher for the shadow
    // margin. A text of 32 px gives a box of 52, or 77 with buttons.
    contentHeight = (int) std::ceil (layout.getHeight()) + 20;

    const auto first = (flags & ToastMessage::firstButtonFlag) != 0;
    const auto second = (flags & ToastMessage::secondButtonFlag) != 0;
    firstButton.setVisible (first);
    secondButton.setVisible (second);
    firstButton.setEnabled (true);
    secondButton.setEnabled (true);
    if (! first && ! second)
        return;

    contentHeight += 25;
    firstButton.setButtonText (firstText);
    secondButton.setButtonText (secondText);
    auto right = 290;
    // Laid out from the right, so the second button comes first. With widths 60 and 50 the second
    // spans x 230 to 290 and the first 170 to 220; a hidden one takes no space.
    for (auto* button : { &secondButton, &firstButton })
    {
        if (! button->isVisible())
            continue;
        const auto buttonWidth = button->getLookAndFeel().getTextButtonWidthToFitText (*button, 20);
        button->setBounds (right - buttonWidth, contentHeight - 20, buttonWidth, 20);
        right -= buttonWidth + 10;
    }
}

void Notifications::Toast::restart (const ToastMessage& message)
{
    // A restart is a fresh showing: the old close request and spent buttons
    // would otherwise send it away at once with buttons that do nothing.
    setUp (message);
    state = slidingIn;
    countdown = countdownTicks;
    closeRequested = false;
    answered = false;
    // A toast at rest stays at offset 0, while one far out on its way off comes back to 300 at
    // most.
    offset = juce::jmin (offset, startOffset);
    setSize (width, contentHeight + 20);
}

bool Notifications::Toast::hasButtons() const
{
    return (flags & (ToastMessage::firstButtonFlag | ToastMessage::secondButtonFlag)) != 0;
}

void Notifications::Toast::answer (bool first)
{
    firstButton.setEnabled (false);
    secondButton.setEnabled (false);
    // This and the answered flag are set before the callback runs: if it restarts this toast,
    // restart() clears both and the toast stays up.
    closeRequested = true;
    if (answered)
        return;
    answered = true;
    if (onAnswer != nullptr)
    {
        // The answer may show the same text again and so restart this toast.
        auto callback = onAnswer;
        callback (first ? firstText : secondText);
    }
}

void Notifications::Toast::tick()
{
    switch (state)
    {
        case slidingIn:
            // From 300 the offset drops below 1 after 15 ticks, about 0.6 s. A close request made
            // meanwhile waits until the slide has ended.
            offset *= 0.666f;
            if (offset < 1.0f)
            {
                offset = 0.0f;
                state = (flags & ToastMessage::autoCloseFlag) != 0 ? countingDown : waiting;
            }
            break;
        case countingDown:
            // 250 ticks of 40 ms make ten seconds; a close request ends the wait early.
            if (--countdown <= 0 || closeRequested)
            {
                state = slidingOut;
                // The slide out multiplies the offset, so it has to start above 0.
                offset = 1.0f;
            }
            break;
        case waiting:
            if (closeRequested)
            {
                state = slidingOut;
                offset = 1.0f;
            }
            break;
        case slidingOut:
            // Passes 300 on the 20th tick. From then on the box loses 5 px a tick, and the toasts
            // below move up with it.
            offset *= 1.333f;
            if (offset > startOffset)
                contentHeight -= 5;
            if (contentHeight < 1)
            {
                state = finished;
                if (auto* parent = getParentComponent())
                    parent->removeChildComponent (this);
            }
            break;
        case finished:
            break;
    }
}

juce::Colour Notifications::Toast::getColour() const
{
    switch (type)
    {
        case ToastMessage::success:
            return juce::Colour (Palette::success);
        case ToastMessage::warning:
            return juce::Colour (Palette::warning);
        case ToastMessage::error:
            return juce::Colour (Palette::error);
        default:
            return juce::Colour (Palette::accent);
    }
}

void Notifications::Toast::mouseUp (const juce::MouseEvent& e)
{
    // A toast with buttons ignores clicks on its body and waits for an answer or, if it closes by
    // itself, its countdown.
    if (e.mods.isLeftButtonDown() && ! hasButtons())
        closeRequested = true;
}

void Notifications::Toast::paint (juce::Graphics& g)
{
    const auto box = juce::Rectangle<int> (10, 10, juce::jmax (getWidth() - 20, 0), juce::jmax (getHeight() - 20, 0));
    // The shadow is blurred once per size, not on every frame of a slide.
    juce::Path shape;
    shape.addRoundedRectangle (box.toFloat(), 2.0f);
    if (shadowImage.isNull() || shadowImage.getBounds() != getLocalBounds())
    {
        shadowImage = juce::Image (juce::Image::ARGB, juce::jmax (getWidth(), 1), juce::jmax (getHeight(), 1), true);
        juce::Graphics shadowGraphics (shadowImage);
        juce::DropShadow (juce::Colour (shadowColour), 6, { 0, 3 }).drawForPath (shadowGraphics, shape);
    }
    g.drawImageAt (shadowImage, 0, 0);
    g.setColour (getColour());
    g.fillPath (shape);
    // Box and text are each inset by 10 px a side, which leaves 310 - 40 = 270 px, the width
    // setUp() wraps to.
    layout.draw (g, juce::Rectangle<int> (20, 20, juce::jmax (box.getWidth() - 20, 0),
                                          juce::jmax (box.getHeight() - 20, 0))
                        .toFloat());
}

Notifications::Notifications()
{
    setName ("Notifications");
    setInterceptsMouseClicks (false, true);
}

Notifications::~Notifications()
{
    stopTimer();
    for (auto& toast : toasts)
        removeChildComponent (toast.get());
}

void Notifications::showToast (const ToastMessage& message)
{
    // A finished toast is already detached, so its text gets a new toast instead of a restart.
    auto same = std::find_if (toasts.begin(), toasts.end(), [&message] (const auto& toast)
                              { return toast->getState() != Toast::finished && toast->getText() == message.text; });
    if (same != toasts.end())
    {
        (*same)->restart (message);
    }
    else
    {
        toasts.push_back (std::make_unique<Toast> (message, lookAndFeel));
        addAndMakeVisible (*toasts.back());
        resized();
    }

    if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

void Notifications::step()
{
    for (auto& toast : toasts)
        toast->tick();

    // Erased only after the loop, so that no toast leaves the list while it is being walked.
    toasts.erase (std::remove_if (toasts.begin(), toasts.end(), [] (const auto& toast)
                                  { return toast->getState() == Toast::finished; }),
                  toasts.end());

    if (toasts.empty())
        stopTimer();
    else
        resized();
}

void Notifications::resized()
{
    auto y = 0;
    for (auto& toast : toasts)
    {
        const auto height = toast->getContentHeight();
        // In a layer 1000 px wide the toast starts at x 990, where its inset box begins right at
        // the edge, and rests at 690.
        toast->setBounds ((int) ((float) (getWidth() - Toast::width) + toast->getOffset()), y, Toast::width,
                          juce::jmax (height + 20, 0));
        // Components overlap by 10 px, but only in their shadow margins: the boxes themselves stay
        // 10 px apart.
        y += height + 10;
    }
}

} // namespace vexa
