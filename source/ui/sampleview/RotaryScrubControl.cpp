/*
 * Extends a slider with two ways of drawing it, a 270 degree arc with name and value or a single
 * text line, and with typed entry over the value. Painting takes the arc from getValueArc() and
 * the text from the slider's own conversion. Typed entry runs from openEditor() to either
 * commitEditor() or cancelEditor(), and the editing flag decides whether those two still act and
 * whether the value is painted. The help texts go to the layout state on mouse enter and are
 * cleared on exit.
 */
#include "ui/sampleview/RotaryScrubControl.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"

#include <cmath>

namespace vexa
{

namespace
{
    constexpr double degreesToRadians = 0.017453292519943295;
    // Arc angles run clockwise from the top, so the track starts at the lower left and, 270
    // degrees on, ends at the lower right.
    constexpr float arcRotation = -135.0f;
    constexpr int nameY = 12, valueY = 27, lineHeight = 15, editorX = 48, editorInset = 53, valueGap = 5;
    // The text style shrinks a line that does not fit to this size at most;
    // a fraction of a pixel over is drawn whole as it is.
    constexpr float smallestTextPoints = 10.0f, fitSlack = 0.5f;
}

RotaryScrubControl::RotaryScrubControl()
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
{
    editor.setVisible (false);
    editor.setJustification (juce::Justification::topLeft);
    editor.setFont (font());
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (valueColour));
    editor.setBorder ({});
    editor.setIndents (0, 0);
    editor.onReturnKey = [this]
    { commitEditor(); };
    editor.onFocusLost = [this]
    { commitEditor(); };
    editor.onEscapeKey = [this]
    { cancelEditor(); };
    addChildComponent (editor);
}

RotaryScrubControl::~RotaryScrubControl()
{
    // An editor that loses focus while it is being destroyed would otherwise call commitEditor()
    // on a control whose later members are already gone.
    editor.onFocusLost = nullptr;
}

juce::Font RotaryScrubControl::font() const
{
    return (*fonts)[EmbeddedFonts::signikaRegular13];
}

int RotaryScrubControl::getNameWidth() const
{
    return (int) std::ceil (font().getStringWidthFloat (getName() + ":"));
}

juce::Font RotaryScrubControl::getTextStyleFont()
{
    // The fields' widths were laid out for short values: a longer one
    // ("F. Out: 800ms") makes the whole line smaller rather than cut its value.
    const auto full = font();
    const auto name = getName() + ":";
    const auto value = getTextFromValue (getValue());
    const auto room = (float) getWidth() + fitSlack;
    const auto needed = [&name, &value] (const juce::Font& f)
    { return std::ceil (f.getStringWidthFloat (name)) + (float) valueGap + f.getStringWidthFloat (value); };

    const auto atFull = needed (full);
    // The second test returns the full font for a control without width, where there is nothing to
    // scale to.
    if (atFull <= room || room <= fitSlack)
        return full;

    const auto smallest = full.getHeight() * smallestTextPoints / EmbeddedFonts::smallPointHeight;
    // A line that needs 80 pixels with room for 60.5 starts at about 76% of the full height. The
    // gap between name and value does not shrink with the font, so this first guess can still be
    // too wide.
    auto height = juce::jmax (smallest, full.getHeight() * room / atFull);
    auto fitted = full.withHeight (height);
    // The name's width is rounded up: step down until the line fits.
    while (needed (fitted) > room && height > smallest)
    {
        height = juce::jmax (smallest, height - 0.25f);
        fitted = full.withHeight (height);
    }
    return fitted;
}

void RotaryScrubControl::setLargeStyle (bool large)
{
    largeStyle = large;
    // The editor's place depends on the style, so it has to move along with it.
    placeEditor();
    repaint();
}

void RotaryScrubControl::setFillToEnd (bool fill)
{
    fillToEnd = fill;
    repaint();
}

void RotaryScrubControl::setBipolar (double centreAngleDegrees)
{
    bipolar = true;
    centreAngle = centreAngleDegrees;
    // getValueArc() and the dot test bipolar first, so a later setFillToEnd() has no effect on a
    // bipolar arc.
    fillToEnd = false;
    repaint();
}

void RotaryScrubControl::setHelpText (const juce::String& title, const juce::String& text)
{
    helpTitle = title;
    helpText = text;
}

void RotaryScrubControl::resized()
{
    juce::Slider::resized();
    placeEditor();
}

void RotaryScrubControl::placeEditor()
{
    if (largeStyle)
        editor.setBounds (editorX, valueY, juce::jmax (0, getWidth() - editorInset), lineHeight);
    else
    {
        // Uses the name's width in the full-size font. With a name of 40 pixels in a control of
        // 100, the editor starts at 45 and is 55 wide.
        const auto w = getNameWidth();
        editor.setBounds (w + valueGap, getHeight() / 2 - 11, juce::jmax (0, getWidth() - w - valueGap), getHeight());
    }
}

//==============================================================================
double RotaryScrubControl::getDisplayedValue() const
{
    const auto v = getValue();
    return displayTransform != nullptr ? displayTransform (v) : v;
}

juce::Range<double> RotaryScrubControl::getValueArc() const
{
    const auto d = getDisplayedValue();
    if (bipolar)
    {
        if (d >= 0.0)
        {
            // With the centre at 135, a positiveRange of 12 and a displayed value of 6, f is 0.5
            // and the arc runs from 135 to 202.5. A range of zero leaves it empty.
            const auto f = positiveRange != 0.0 ? juce::jlimit (0.0, 1.0, d / positiveRange) : 0.0;
            return { centreAngle, centreAngle + f * (sweepDegrees - centreAngle) };
        }
        // With a negativeRange of -24 and a displayed value of -6, f is 0.75 and the arc runs from
        // 101.25 to the centre at 135. Here f falls towards 0 as the value nears negativeRange,
        // which must itself be negative.
        const auto f = negativeRange != 0.0 ? juce::jlimit (0.0, 1.0, (d - negativeRange) / (0.0 - negativeRange)) : 0.0;
        return { centreAngle * f, centreAngle };
    }
    // This arc uses the raw slider value, not the displayed one. A proportion of 0.25 gives 67.5
    // degrees: the arc is 0 to 67.5, or 67.5 to 270 when filled to the end. The cast is needed
    // because the slider's conversion is not const.
    const auto a = sweepDegrees * juce::jlimit (0.0, 1.0, const_cast<RotaryScrubControl*> (this)->valueToProportionOfLength (getValue()));
    return fillToEnd ? juce::Range<double> { a, sweepDegrees } : juce::Range<double> { 0.0, a };
}

void RotaryScrubControl::paint (juce::Graphics& g)
{
    if (largeStyle)
        drawLarge (g);
    else
        drawText (g);
}

void RotaryScrubControl::drawLarge (juce::Graphics& g)
{
    const auto rotation = (float) (arcRotation * degreesToRadians);
    const auto stroke = juce::PathStrokeType (arcThickness);
    juce::Path track;
    track.addCentredArc (centreX, centreY, arcRadius, arcRadius, rotation, 0.0f, (float) (sweepDegrees * degreesToRadians), true);
    g.setColour (juce::Colour (trackColour));
    g.strokePath (track, stroke);

    if (isEnabled())
    {
        const auto arc = getValueArc();
        g.setColour (juce::Colour (accentColour));
        // An empty arc is not stroked, but the dot below is still drawn.
        if (arc.getLength() > 0.0)
        {
            juce::Path value;
            value.addCentredArc (centreX, centreY, arcRadius, arcRadius, rotation, (float) (arc.getStart() * degreesToRadians),
                                 (float) (arc.getEnd() * degreesToRadians), true);
            g.strokePath (value, stroke);
        }
        // The dot marks the value's end of the arc.
        const auto a = bipolar && getDisplayedValue() < 0.0 ? arc.getStart() : (fillToEnd && ! bipolar ? arc.getStart() : arc.getEnd());
        // cos and sin count from the right, clockwise because y grows downwards, so the track's
        // start lies at -225. An arc angle of 135 becomes -90, which puts the dot straight above
        // the centre at (26, 5.5).
        const auto angle = (a - 225.0) * degreesToRadians;
        const auto x = centreX + dotDistance * (float) std::cos (angle), y = centreY + dotDistance * (float) std::sin (angle);
        g.fillRect (juce::Rectangle<float> (dotSize, dotSize).withCentre ({ x, y }));
    }

    g.setFont (font());
    const auto textWidth = juce::jmax (0, getWidth() - editorInset);
    g.setColour (nameColour);
    g.drawText (getName(), editorInset, nameY, textWidth, lineHeight, juce::Justification::topLeft, true);
    // The open editor lies over this spot and would show the value twice.
    if (! editing)
    {
        g.setColour (isEnabled() ? juce::Colour (valueColour) : disabledValueColour);
        g.drawText (getTextFromValue (getValue()), editorInset, valueY, textWidth, lineHeight, juce::Justification::topLeft, true);
    }
}

void RotaryScrubControl::drawText (juce::Graphics& g)
{
    const auto f = getTextStyleFont();
    g.setFont (f);
    // Rounded up just as in getTextStyleFont(), so the line takes the width that was measured
    // there.
    const auto w = (int) std::ceil (f.getStringWidthFloat (getName() + ":"));
    g.setColour (nameColour);
    g.drawText (getName() + ":", 0, 0, w, getHeight(), juce::Justification::centredLeft, true);
    if (editing)
        return;
    const auto text = getTextFromValue (getValue());
    const auto room = juce::jmax (0, getWidth() - w - valueGap);
    g.setColour (isEnabled() ? juce::Colour (valueColour) : disabledValueColour);
    // At the smallest size a value still too long is narrowed, not cut.
    g.drawFittedText (text, w + valueGap, 0, room, getHeight(), juce::Justification::centredLeft, 1, 0.7f);
    if (isEnabled())
    {
        // A height of 20 gives 16.5; the half pixel lets the line, one pixel thick, fill one row
        // instead of blurring over two.
        const auto y = (float) ((int) (getHeight() * 0.5) + 6.5);
        g.drawLine ((float) (w + valueGap), y, (float) (w + valueGap) + juce::jmin ((float) room, f.getStringWidthFloat (text)), y, 1.0f);
    }
}

//==============================================================================
void RotaryScrubControl::mouseDown (const juce::MouseEvent& e)
{
    // Other buttons never reach the slider, so they cannot start a drag.
    if (e.mods.isLeftButtonDown())
        juce::Slider::mouseDown (e);
}

void RotaryScrubControl::mouseUp (const juce::MouseEvent& e)
{
    // Runs on the release of any button, before the slider ends its drag.
    if (interactionEnded != nullptr)
        interactionEnded();
    juce::Slider::mouseUp (e);
}

void RotaryScrubControl::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    // In the text style the whole width opens the editor.
    if (largeStyle && e.x < knobWidth)
    {
        juce::Slider::mouseDoubleClick (e);
        return;
    }
    openEditor();
}

void RotaryScrubControl::openEditor()
{
    editing = true;
    valueAtEditStart = getValue();
    // The entry starts from the displayed value, but commitEditor() hands the result of
    // textToValue straight to the slider. That function therefore has to undo displayTransform: if
    // 10 is shown as 5, typing 5 must give 10.
    const auto shown = getDisplayedValue();
    editor.setText (editText != nullptr ? editText (shown) : juce::String (shown, getNumDecimalPlacesToDisplay()), false);
    editor.setFont (font());
    placeEditor();
    editor.setVisible (true);
    editor.selectAll();
    editor.grabKeyboardFocus();
    repaint();
}

void RotaryScrubControl::commitEditor()
{
    if (! editing)
        return;
    const auto text = editor.getText();
    // Without a converter, text such as "abc" reads as 0 and is applied as 0.
    const auto value = textToValue != nullptr ? textToValue (text) : text.getDoubleValue();
    if (std::isnan (value))
    {
        cancelEditor();
        return;
    }
    // Called before the new value is set, so a callback here still sees the old one.
    if (interactionEnded != nullptr)
        interactionEnded();
    setValue (value, juce::sendNotificationAsync);
    // Must come before hiding the editor: that takes its focus away and calls commitEditor()
    // again, which then returns at the first check.
    editing = false;
    editor.setVisible (false);
    repaint();
}

void RotaryScrubControl::cancelEditor()
{
    if (! editing)
        return;
    // Also undoes a change made to the slider from elsewhere while the editor was open.
    setValue (valueAtEditStart, juce::sendNotificationAsync);
    editing = false;
    editor.setVisible (false);
    repaint();
}

//==============================================================================
void RotaryScrubControl::writeHelp (const juce::String& title, const juce::String& text)
{
    if (actions == nullptr)
        return;
    if (auto* layout = actions->getModel().getLayoutState())
    {
        layout->helpParameter = title;
        layout->helpText = text;
    }
}

void RotaryScrubControl::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    writeHelp (helpTitle, helpText);
}

void RotaryScrubControl::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    // A drag that leaves the control keeps its help text showing.
    if (! juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        writeHelp ({}, {});
}

} // namespace vexa
