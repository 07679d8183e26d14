/*
 * Turns drags, wheel steps and typed text into calls of the owner's valueChanged, and paints
 * whatever getValue returns. A gesture runs on workingValue, the unrounded running value, which is
 * loaded again from getValue at a press, a refresh and a commit. The repaint timer runs from a
 * press to its release and also serves as the sign that a drag is active. Since init() ends in
 * refresh(), getValue and valueToText must be installed before it.
 */
#include "ui/sampleview/ScrubbableInput.h"

#include <cmath>
#include <limits>

namespace vexa
{

namespace
{
    const juce::Rectangle<int> editorBounds { -4, 0, 60, 13 };
    const juce::Rectangle<float> textArea { 0.0f, 0.0f, 60.0f, 12.0f };
    constexpr float underlineY = 12.0f;
    constexpr float underlineThickness = 1.5f;
}

ScrubbableInput::ScrubbableInput()
{
    editor.setVisible (false);
}

ScrubbableInput::~ScrubbableInput()
{
    stopTimer();
}

void ScrubbableInput::init()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    editor.onReturnKey = [this]
    { commitTypedValue(); };
    editor.onFocusLost = [this]
    { commitTypedValue(); };
    editor.onEscapeKey = [this]
    { hideEditor(); };
    editor.setFont ((*fonts)[EmbeddedFonts::signikaRegular13]);
    editor.setJustification (juce::Justification::centredLeft);
    editor.setBounds (editorBounds);
    addChildComponent (editor);
    refresh();
}

void ScrubbableInput::setHelpText (const juce::String& title, const juce::String& text)
{
    helpTitle = title;
    helpText = text;
}

juce::String ScrubbableInput::getText() const
{
    return valueToText (getValue());
}

void ScrubbableInput::refresh()
{
    workingValue = getValue();
    fitToText();
    repaint();
}

void ScrubbableInput::fitToText()
{
    // Rounded up, so that a fractional text width does not cut the last character.
    const auto width = (int) std::ceil ((*fonts)[EmbeddedFonts::signikaRegular13].getStringWidthFloat (getText()));

    if (width != getWidth() || getHeight() != height)
        setSize (width, height);
}

float ScrubbableInput::clamp (float value) const
{
    return juce::jlimit (minimum, maximum, value);
}

float ScrubbableInput::parseTypedValue (const juce::String& text)
{
    auto start = text.trimStart().getCharPointer();
    auto digits = start;

    if (*digits == '-' || *digits == '+')
        ++digits;

    // The sign is skipped for this test alone; the parser still starts at it. A digit, or a point
    // followed by a digit, must come next: "-.5" passes, while "abc", "inf" and empty text read as
    // 0.
    if (! (digits.isDigit() || (*digits == '.' && (digits + 1).isDigit())))
        return 0.0f;

    const auto value = juce::CharacterFunctions::readDoubleValue (start);

    if (std::isnan (value))
        return 0.0f;

    // Tested before the cast, because converting a double beyond float's range is undefined.
    // "1e50" becomes the largest float, which clamp() then turns into the maximum.
    if (std::isinf (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();

    // "-0" shows as zero.
    return (float) value + 0.0f;
}

//==============================================================================
void ScrubbableInput::paint (juce::Graphics& g)
{
    if (editing)
        return;

    // The owner's value may have changed since the last refresh(), so the width is matched to the
    // text about to be drawn.
    fitToText();
    g.setFont ((*fonts)[EmbeddedFonts::signikaRegular13]);

    const auto colour = ! isEnabled()                         ? disabledColour
                        : (isMouseOver (true) || highlighted) ? highlightColour
                                                              : textColour;
    g.setColour (colour);
    g.drawText (getText(), textArea, juce::Justification::centredLeft, false);
    g.drawLine (0.0f, underlineY, (float) getWidth(), underlineY, underlineThickness);
}

void ScrubbableInput::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! e.mods.isLeftButtonDown())
        return;

    // The reset returns before the timer starts, so moving the mouse afterwards with the button
    // held does not drag the value away from the default.
    if (e.mods.isAltDown() && resetToDefaultEnabled)
    {
        workingValue = defaultValue;
        valueChanged (defaultValue);
        repaint();
        highlighted = true;
        return;
    }

    lastMouseY = e.position.y;
    workingValue = getValue();
    startTimer (dragRepaintMs);
    highlighted = true;
}

void ScrubbableInput::mouseDrag (const juce::MouseEvent& e)
{
    if (! isTimerRunning() || ! isEnabled() || ! e.mods.isLeftButtonDown())
        return;

    // Screen y grows downwards, so moving up raises the value: 10 pixels up from 3.0 gives 3.4.
    // With Shift the owner receives 3, but workingValue keeps 3.4; rounding it too would swallow
    // slow drags.
    workingValue = clamp (workingValue + (lastMouseY - e.position.y) / pixelsPerUnit);
    valueChanged (e.mods.isShiftDown() ? (float) std::round (workingValue) : workingValue);
    lastMouseY = e.position.y;
}

void ScrubbableInput::mouseUp (const juce::MouseEvent& e)
{
    // JUCE leaves the released button in the modifiers of a mouse-up, so this test does hold here.
    if (isEnabled() && e.mods.isLeftButtonDown() && e.getNumberOfClicks() == 2)
    {
        editing = true;
        editor.setVisible (true);
        editor.setText (juce::String (getValue(), 2), false);
        editor.grabKeyboardFocus();
        editor.selectAll();
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
    }

    // A running timer means this release ends a press that was accepted, whether or not the mouse
    // moved. Both clicks of a double click pass through here as well.
    if (isTimerRunning())
    {
        stopTimer();

        if (editFinished)
            editFinished();
    }

    highlighted = false;
}

void ScrubbableInput::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled())
        return;

    // Steps build on workingValue without asking getValue, so a value changed elsewhere must be
    // announced through refresh() before the wheel starts from it.
    if (e.mods.isShiftDown())
        workingValue += wheel.deltaX;
    else if (wheel.deltaY > 0.0f)
        workingValue += wheelStep;
    else if (wheel.deltaY < 0.0f)
        workingValue -= wheelStep;

    workingValue = clamp (workingValue);
    valueChanged (workingValue);
    repaint();
}

void ScrubbableInput::mouseEnter (const juce::MouseEvent&)
{
    showHelp (helpTitle, helpText);
    repaint();
}

void ScrubbableInput::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
    repaint();
}

void ScrubbableInput::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ScrubbableInput::timerCallback()
{
    // mouseDrag does not repaint by itself; the shown number follows the drag at this interval.
    repaint();
}

//==============================================================================
void ScrubbableInput::commitTypedValue()
{
    // Return and the loss of focus both arrive here. The flag lets the first commit and makes a
    // later call skip to the reload below.
    if (editing)
    {
        valueChanged (clamp (parseTypedValue (editor.getText())));
        hideEditor();

        if (editFinished)
            editFinished();
    }

    // Read back because the owner may have stored something other than what it was handed.
    workingValue = getValue();
}

void ScrubbableInput::hideEditor()
{
    // Cleared before the editor is hidden: hiding it can take its keyboard focus, and onFocusLost
    // would otherwise commit text that Escape has just dismissed.
    editing = false;
    editor.setVisible (false);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    repaint();
}

} // namespace vexa
