/*
 * Sets the colours and draws the framework's widgets: buttons, tick boxes, scroll bars, menus,
 * labels, alerts, tooltips and progress. The constructor loads two colour tables, and many drawing
 * methods read them back through findColour on the widget, so a colour set on one component wins
 * there; others take Palette values directly. Some methods work in pairs: createAlertWindow makes
 * the room that drawAlertBox paints in, getTooltipBounds sizes what drawTooltip fills, and tick
 * boxes and menu items both take their tick from getTickShape.
 */
#include "ui/kit/VexaLookAndFeel.h"

#include "state/SettingsState.h"
#include "ui/kit/Palette.h"

#include <cmath>

namespace vexa
{
namespace
{
    constexpr float buttonCornerRadius = 2.0f;
    constexpr float menuCornerRadius = 2.5f;
    constexpr int alertMargin = 25;
    constexpr int alertButtonDrop = 40;
    constexpr float alertIconSide = 20.0f;
    constexpr float alertIconOrigin = 20.0f;
    constexpr float tooltipMaxWidth = 300.0f;
    constexpr float tooltipFontHeight = 13.0f;
    constexpr float alertTitlePointHeight = 20.0f;
    constexpr juce::uint32 scrollThumbActive = Palette::grey4b;

    juce::Font systemSansFont (float height, int styleFlags = juce::Font::plain)
    {
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, styleFlags);
    }

    // Both the measuring in getTooltipBounds and the drawing in drawTooltip go through this, so
    // the wrapped lines match the window made for them. The colour has no effect on the size.
    // Lines wrap at 300 pixels at most, and balancing evens out their lengths.
    juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::centred);
        s.append (text, systemSansFont (tooltipFontHeight), colour);
        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (s, tooltipMaxWidth);
        return layout;
    }

    // A glyph cut out of a filled shape (even-odd filling), centred in the square.
    void addCutOutGlyph (juce::Path& shape, const juce::String& glyph, juce::Rectangle<float> square)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addFittedText (systemSansFont (square.getHeight() * 0.9f, juce::Font::bold), glyph, square.getX(),
                                   square.getY(), square.getWidth(), square.getHeight(), juce::Justification::centred,
                                   1);
        juce::Path glyphPath;
        arrangement.createPath (glyphPath);
        shape.addPath (glyphPath);
        // Under even-odd filling a point inside both outlines stays empty, so the glyph shows as a
        // hole with the background behind it. This works only while the glyph lies inside the
        // shape; parts sticking out would be filled.
        shape.setUsingNonZeroWinding (false);
    }
} // namespace

namespace
{
    // One table serves both the constructor and getPaletteDefault, so a colour changed here
    // changes in both. Keep each id here once: with a duplicate, getPaletteDefault would return
    // the first entry while the constructor's setColour would leave the last.
    constexpr std::pair<int, juce::uint32> palette[] = {
        { VexaLookAndFeel::accentColourId, Palette::accent },
        { VexaLookAndFeel::sampleViewBackgroundColourId, Palette::mid },
        { VexaLookAndFeel::sampleViewInnerColourId, Palette::darker },
        { VexaLookAndFeel::sampleViewLabelColourId, Palette::grey99 },
        { VexaLookAndFeel::playbackPanelColourId, Palette::dark },
        { VexaLookAndFeel::leftPanelBackgroundColourId, Palette::darkest },
        { VexaLookAndFeel::rightPanelBackgroundColourId, Palette::darker },
        { VexaLookAndFeel::toolbarBackgroundColourId, Palette::dark },
        { VexaLookAndFeel::iconColourId, Palette::white },
        { VexaLookAndFeel::iconOverColourId, Palette::hover },
        { VexaLookAndFeel::iconOnColourId, Palette::accent },
        { VexaLookAndFeel::iconOnOverColourId, Palette::accentOver },
        { VexaLookAndFeel::multiSelectIconColourId, Palette::white },
        { VexaLookAndFeel::multiSelectIconOverColourId, Palette::hover },
        { VexaLookAndFeel::multiSelectIconOnColourId, Palette::magenta },
        { VexaLookAndFeel::multiSelectIconOnOverColourId, Palette::magentaOver },
        { 8016, Palette::grey99 },
        { 8017, Palette::white },
        { 8018, Palette::accent },
        { VexaLookAndFeel::rowColourId, Palette::darker },
        { VexaLookAndFeel::rowOverColourId, Palette::mid },
        { VexaLookAndFeel::rowSelectedColourId, Palette::dark },
        { VexaLookAndFeel::rowSelectedOverColourId, Palette::mid },
        { 8023, Palette::grey99 },
        { 8024, Palette::accent },
        { 8025, Palette::darkest },
        { VexaLookAndFeel::helpTextColourId, Palette::dimGrey },
        { 8027, Palette::grey99 },
        { VexaLookAndFeel::panelHeaderTextColourId, Palette::dimGrey },
        { VexaLookAndFeel::filterBarColourId, Palette::dark },
        { VexaLookAndFeel::listTextColourId, Palette::white },
        { VexaLookAndFeel::listBackgroundColourId, Palette::mid },
        { VexaLookAndFeel::tickBoxDisabledColourId, Palette::dimGrey },
        { VexaLookAndFeel::buttonOutlineColourId, Palette::dimGrey },
        { VexaLookAndFeel::buttonOutlineOverColourId, Palette::dimGrey },
        // The base Palette::mid with white at alpha 0.05 and 0.2 laid over it.
        { VexaLookAndFeel::buttonOverColourId, Palette::grey2a },
        { VexaLookAndFeel::buttonDownColourId, Palette::grey4c },
        { VexaLookAndFeel::buttonTextOverColourId, Palette::hover },
        { VexaLookAndFeel::tickBoxOutlineColourId, Palette::grey88 },
        { VexaLookAndFeel::tickBoxOutlineOverColourId, Palette::greyAa },
    };
} // namespace

// Searches the table itself and not the colours held by an instance, so a later setColour does not
// show up here. An id that is not in the table gives a default-made Colour, which is transparent
// black.
juce::Colour VexaLookAndFeel::getPaletteDefault (int colourId)
{
    for (const auto& [id, argb] : palette)
        if (id == colourId)
            return juce::Colour (argb);
    return {};
}

VexaLookAndFeel::VexaLookAndFeel()
{
    const juce::Colour buttonBase (Palette::mid);
    for (const auto& [id, argb] : palette)
        setColour (id, juce::Colour (argb));

    const juce::Colour transparent (Palette::transparent);
    const juce::Colour white (Palette::white);
    const std::pair<int, juce::Colour> framework[] = {
        { juce::TextEditor::backgroundColourId, transparent },
        { juce::TextEditor::textColourId, white },
        { juce::TextEditor::outlineColourId, transparent },
        { juce::TextEditor::focusedOutlineColourId, transparent },
        { juce::TextEditor::highlightColourId, juce::Colour (Palette::selectionBlue) },
        { juce::CaretComponent::caretColourId, white },
        { juce::TextButton::buttonColourId, buttonBase },
        { juce::TextButton::buttonOnColourId, buttonBase },
        { juce::TextButton::textColourOffId, white },
        { juce::TextButton::textColourOnId, white },
        { juce::ToggleButton::textColourId, juce::Colour (Palette::grey99) },
        { juce::ToggleButton::tickColourId, juce::Colour (Palette::accent) },
        { juce::HyperlinkButton::textColourId, juce::Colour (Palette::accent) },
        { juce::Label::textColourId, white },
        { juce::ScrollBar::backgroundColourId, juce::Colour (Palette::darker) },
        { juce::ScrollBar::thumbColourId, juce::Colour (Palette::light) },
        { juce::ListBox::backgroundColourId, juce::Colour (Palette::darker) },
        { juce::ListBox::outlineColourId, white },
        { juce::ListBox::textColourId, juce::Colour (Palette::grey99) },
        { juce::DrawableButton::backgroundColourId, transparent },
        { juce::DrawableButton::backgroundOnColourId, transparent },
        { juce::TableHeaderComponent::backgroundColourId, juce::Colour (Palette::darker) },
        { juce::TableHeaderComponent::highlightColourId, juce::Colour (Palette::dark) },
        { juce::TableHeaderComponent::textColourId, white },
        { juce::AlertWindow::backgroundColourId, juce::Colour (Palette::dark) },
        { juce::AlertWindow::outlineColourId, juce::Colour (Palette::dark) },
        { juce::AlertWindow::textColourId, juce::Colour (Palette::grey99) },
        { juce::ProgressBar::backgroundColourId, juce::Colour (Palette::mid) },
        { juce::ProgressBar::foregroundColourId, juce::Colour (Palette::menuBlue) },
        { juce::TooltipWindow::backgroundColourId, juce::Colour (Palette::grey99) },
        { juce::TooltipWindow::textColourId, juce::Colour (Palette::black) },
        { juce::PopupMenu::backgroundColourId, juce::Colour (Palette::veilDarker) },
        { juce::PopupMenu::textColourId, juce::Colour (Palette::black) },
        { juce::PopupMenu::headerTextColourId, juce::Colour (Palette::darker) },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (Palette::lighter) },
        { juce::BubbleComponent::backgroundColourId, juce::Colour (Palette::grey99) },
        { juce::BubbleComponent::outlineColourId, juce::Colour (Palette::mid) },
    };
    for (const auto& [id, colour] : framework)
        setColour (id, colour);
}

VexaLookAndFeel::~VexaLookAndFeel() = default;

// Draws a V from two strokes that each run a quarter pixel past the middle, which closes the join
// at the tip: with x 0 and width 10 the left stroke ends at 5.25 and the right one starts at 4.75.
void VexaLookAndFeel::drawDropdownChevron (juce::Graphics& g, bool highlighted, float x, float y, float width,
                                           float height, bool enabled, juce::Colour colour,
                                           juce::Colour highlightColour)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.setColour (highlighted ? highlightColour : colour);
    // setOpacity replaces the colour's alpha and does not multiply it, so a half-transparent
    // colour is drawn solid when enabled.
    g.setOpacity (enabled ? 1.0f : 0.5f);
    constexpr float thickness = 2.0f;
    g.drawLine (x, y, x + width / 2.0f + 0.25f, y + height, thickness);
    g.drawLine (x + width / 2.0f - 0.25f, y + height, x + width, y, thickness);
}

void VexaLookAndFeel::drawProgressRing (juce::Graphics& g, float centreX, float centreY, float progress,
                                        float diameter, float ringWidth, bool withOuterRings)
{
    const auto circle = [&] (float d)
    {
        return juce::Rectangle<float> (d, d).withCentre ({ centreX, centreY });
    };

    // Two black rings go under the coloured one as a rim. With diameter 40 and ring width 6 they
    // have diameters 43 and 37 and cover radii 16 to 24, while the ring drawn over them covers 17
    // to 23, which leaves one pixel of black on each side. The rim narrows as the ring widens and
    // is gone at width 10.
    if (withOuterRings)
    {
        constexpr float outerStroke = 5.0f;
        g.setColour (juce::Colours::black);
        g.drawEllipse (circle (diameter + ringWidth / 2.0f), outerStroke);
        g.drawEllipse (circle (diameter - ringWidth / 2.0f), outerStroke);
    }

    g.setColour (juce::Colour (Palette::mid));
    g.drawEllipse (circle (diameter), ringWidth);

    // The arc starts at twelve o'clock and runs clockwise, so 0.25 ends at three o'clock. Values
    // above 1 stop at a full circle; zero and below leave the bare track.
    if (progress > 0.0f)
    {
        juce::Path arc;
        const auto radius = diameter / 2.0f;
        arc.addCentredArc (centreX, centreY, radius, radius, 0.0f, 0.0f,
                           juce::MathConstants<float>::twoPi * juce::jmin (progress, 1.0f), true);
        g.setColour (juce::Colour (Palette::accent));
        g.strokePath (arc, juce::PathStrokeType (ringWidth));
    }
}

// Takes the key out of a text such as "shortcut ','": the apostrophes stand at 9 and 11, substring
// (10, 11) gives ",", and that becomes ", (comma)". Pairing the first apostrophe with the last
// also works when the key is itself an apostrophe. Text without the word "shortcut" goes straight
// to the punctuation checks.
juce::String VexaLookAndFeel::describeShortcut (const juce::String& shortcutText)
{
    auto text = shortcutText;
    if (text.contains ("shortcut"))
    {
        const auto first = text.indexOfChar ('\'');
        const auto last = text.lastIndexOfChar ('\'');
        // Fewer than two apostrophes: nothing to take out, show it as it is.
        if (first >= 0 && last > first)
            text = text.substring (first + 1, last);
    }

    if (text == ",")
        return ", (comma)";
    if (text == ".")
        return ". (period)";
    if (text == "/")
        return "/ (slash)";
    if (text == "'")
        return "' (apostrophe)";
    return text;
}

void VexaLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                     int height, bool vertical, int thumbStart, int thumbSize, bool mouseOver,
                                     bool mouseDown)
{
    g.setColour (bar.findColour (juce::ScrollBar::backgroundColourId));
    g.fillRect (x, y, width, height);

    // The track is already filled at full size, so the insets move only the thumb.
    constexpr int inset = 5;
    juce::Rectangle<int> thumb;
    if (vertical)
    {
        // With a width of 20 and only the left inset, x moves by 5 and 15 remain; the thumb then
        // starts one pixel further in and is 13 wide. jmin and jmax keep a bar narrower than the
        // inset from getting a negative width.
        if (insetLeft)
        {
            const auto a = juce::jmin (width, inset);
            x += a;
            width -= a;
        }
        if (insetRight)
            width -= juce::jmin (width, inset);
        thumb = { x + 1, thumbStart + 1, juce::jmax (0, width - 2), juce::jmax (0, thumbSize - 2) };
    }
    else
    {
        if (insetTop)
        {
            const auto a = juce::jmin (height, inset);
            y += a;
            height -= a;
        }
        if (insetBottom)
            height -= juce::jmin (height, inset);
        thumb = { thumbStart + 1, y + 1, juce::jmax (0, thumbSize - 2), juce::jmax (0, height - 2) };
    }

    g.setColour (mouseOver || mouseDown ? juce::Colour (scrollThumbActive)
                                        : bar.findColour (juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle (thumb.toFloat(), 4.0f);
}

int VexaLookAndFeel::getDefaultScrollbarWidth()
{
    // The 20 makes up for the 5-pixel inset: a bar inset on one side still has 15 left, the same
    // as the plain width.
    return insetLeft && insetTop ? 20 : 15;
}

// Strokes a three-point line into an outline, so callers fill the result and do not stroke it. The
// height argument is ignored and the shape has fixed coordinates; drawTickBox and
// drawPopupMenuItem scale it to their own area.
juce::Path VexaLookAndFeel::getTickShape (float)
{
    juce::Path line;
    line.startNewSubPath (1.0f, 6.0f);
    line.lineTo (6.0f, 11.0f);
    line.lineTo (16.0f, 1.0f);
    juce::Path tick;
    juce::PathStrokeType (1.5f).createStrokedPath (tick, line);
    return tick;
}

void VexaLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // The 1.5-pixel inset leaves room for the outline, which is stroked half inside and half
    // outside these bounds; jmax stops tiny buttons from giving a negative size.
    const juce::Rectangle<float> bounds (1.5f, 1.5f, juce::jmax (0.0f, (float) button.getWidth() - 3.0f),
                                         juce::jmax (0.0f, (float) button.getHeight() - 3.0f));

    const auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                          .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // Pressed wins over hovered, and both replace the given background outright. Focus and the
    // disabled dimming therefore show only in the resting colour.
    const auto fill = down          ? button.findColour (buttonDownColourId)
                      : highlighted ? button.findColour (buttonOverColourId)
                                    : base;
    const auto outline = button.findColour (highlighted ? buttonOutlineOverColourId : buttonOutlineColourId);
    const auto thickness = getButtonOutlineThickness();

    if (button.isConnectedOnLeft() || button.isConnectedOnRight())
    {
        // Sides that join a neighbour stay square so that a row of buttons reads as one bar. A
        // button joined only on its right has roundLeft true and roundRight false: both left
        // corners are rounded and both right ones are square.
        const auto roundLeft = ! button.isConnectedOnLeft();
        const auto roundRight = ! button.isConnectedOnRight();
        juce::Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  buttonCornerRadius, buttonCornerRadius, roundLeft, roundRight, roundLeft,
                                  roundRight);
        g.setColour (fill);
        g.fillPath (path);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (thickness));
        return;
    }

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, buttonCornerRadius);
    g.setColour (outline);
    g.drawRoundedRectangle (bounds, buttonCornerRadius, thickness);
}

void VexaLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
    const auto colour = highlighted ? button.findColour (buttonTextOverColourId)
                                    : button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                                 : juce::TextButton::textColourOffId);
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // At 100 by 24 cornerSize is 12: a free side is indented by up to 2 + 12 / 2 = 8 pixels and a
    // joined side by up to 2 + 12 / 4 = 5, as it has no round corner to clear. yIndent is min (4,
    // 7) = 4, which leaves 16 for the text.
    const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    // This font serves only to cap the side indents; the text itself is drawn in the font set
    // above.
    const auto fontHeight = juce::roundToInt (getTextButtonFont (button, button.getHeight()).getHeight() * 0.6f);
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2);
}

void VexaLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                        bool down)
{
    const auto fontSize = juce::jmin (17.0f, (float) button.getHeight() * 0.75f);
    const auto tick = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tick) * 0.5f, tick, tick, button.getToggleState(),
                 button.isEnabled(), highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // At height 24 the box side is 17 * 1.1 = 18.7, rounded to 19 here. The label then starts at
    // 29 and ends 2 pixels before the right edge.
    const auto tickWidth = juce::roundToInt (tick);
    g.drawFittedText (button.getButtonText(), tickWidth + 10, 0, button.getWidth() - tickWidth - 12,
                      button.getHeight(), juce::Justification::centredLeft, 10);
}

// Disabled comes before highlighted, so a disabled box does not react to the mouse. Colours are
// looked up on the component, which lets one button override them. TickBoxLookAndFeel calls this
// too, with its own position and size.
void VexaLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                   float h, bool ticked, bool enabled, bool highlighted, bool)
{
    const auto outlineId = ! enabled     ? tickBoxDisabledColourId
                           : highlighted ? tickBoxOutlineOverColourId
                                         : tickBoxOutlineColourId;
    g.setColour (component.findColour (outlineId));
    g.drawRoundedRectangle (x, y, w, h, 2.0f, 1.0f);

    if (ticked)
    {
        g.setColour (component.findColour (enabled ? (int) juce::ToggleButton::tickColourId
                                                   : (int) tickBoxDisabledColourId));
        // Insets of 2 at the sides and 3 above and below turn an 18.7 box into a 14.7 by 12.7 tick
        // area; false lets the tick stretch out of proportion to fill it.
        const auto tick = getTickShape (0.75f);
        g.fillPath (tick, tick.getTransformToScaleToFit ({ x + 2.0f, y + 3.0f, w - 4.0f, h - 6.0f }, false));
    }
}

void VexaLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                juce::Colour, bool isOpen, bool)
{
    // Only the area's position counts: the triangle has a fixed size and sits 4 right and 10 down
    // from the corner. It points down when open and right when closed, in white whatever
    // background is passed.
    const auto x = area.getX() + 4.0f, y = area.getY() + 10.0f;
    juce::Path triangle;
    if (isOpen)
        triangle.addTriangle (x, y, x + 6.0f, y, x + 3.0f, y + 6.0f);
    else
        triangle.addTriangle (x, y, x + 6.0f, y + 4.0f, x, y + 8.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (triangle);
}

void VexaLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>&,
                                  const juce::Rectangle<float>& body)
{
    // Half a pixel in on each side keeps the one-pixel outline within the body. The tip position
    // is ignored, so the bubble gets no arrow.
    const juce::Rectangle<float> area (body.getX() + 0.5f, body.getY() + 0.5f,
                                       juce::jmax (0.0f, body.getWidth() - 1.0f),
                                       juce::jmax (0.0f, body.getHeight() - 1.0f));
    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

juce::AlertWindow* VexaLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                       const juce::String& button1, const juce::String& button2,
                                                       const juce::String& button3,
                                                       juce::MessageBoxIconType iconType, int numButtons,
                                                       juce::Component* associatedComponent)
{
    auto* window = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                      numButtons, associatedComponent);
    // The base class has already sized the window and placed its children; growing it by 25 on
    // each side makes 300 by 150 into 350 by 200.
    window->setBounds (window->getBounds().expanded (alertMargin));
    // Child positions count from the window's corner, which has moved out, so the buttons must be
    // moved by hand. A button at 100, 110 goes to 125, 150: back in its place across, and 15
    // pixels lower than before on screen. Other children keep their coordinates.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setTopLeftPosition (button->getX() + alertMargin, button->getY() + alertButtonDrop);
    return window;
}

void VexaLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                    juce::TextLayout& textLayout)
{
    const auto width = (float) alert.getWidth(), height = (float) alert.getHeight();
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (0.0f, 0.0f, width, height, 4.0f, 2.0f);
    {
        const juce::Graphics::ScopedSaveState saved (g);
        const juce::Rectangle<float> inner (1.0f, 1.0f, width - 2.0f, height - 2.0f);
        g.reduceClipRegion (inner.toNearestInt());
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle (inner, 4.0f);
    }

    auto iconSpace = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const juce::Rectangle<float> square (alertIconOrigin, alertIconOrigin, alertIconSide, alertIconSide);
        juce::Path icon;
        juce::Colour colour;
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            juce::Path triangle;
            triangle.addTriangle (square.getCentreX(), square.getY(), square.getRight(), square.getBottom(),
                                  square.getX(), square.getBottom());
            // Corners are rounded before the glyph is added, or the glyph would be rounded with
            // them. The call returns a new path, so the cut-out goes into icon and not into
            // triangle.
            icon = triangle.createPathWithRoundedCorners (5.0f);
            addCutOutGlyph (icon, "!", square);
            colour = juce::Colour (Palette::errorWash);
        }
        else
        {
            icon.addEllipse (square);
            addCutOutGlyph (icon, type == juce::MessageBoxIconType::InfoIcon ? "i" : "?", square);
            colour = juce::Colour (Palette::tealWash);
        }
        g.setColour (colour);
        g.fillPath (icon);
        // The icon ends at x 40 and the text then starts at 51; without an icon it starts at 1.
        iconSpace = 50;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, juce::Rectangle<int> (iconSpace + 1, 20, alert.getWidth() - 2,
                                              alert.getHeight() - 2 - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

juce::Font VexaLookAndFeel::getAlertWindowTitleFont()
{
    return fonts->withPointHeight (EmbeddedFonts::ralewayRegular, alertTitlePointHeight);
}

juce::Font VexaLookAndFeel::getAlertWindowMessageFont()
{
    return fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight);
}

juce::Font VexaLookAndFeel::getAlertWindowFont()
{
    return getAlertWindowMessageFont();
}

void VexaLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> area (1.0f, 0.0f, (float) width - 2.0f, (float) height);
    g.setColour (juce::Colour (Palette::grey99));
    g.fillRoundedRectangle (area, menuCornerRadius);
    g.setColour (juce::Colour (Palette::lighter));
    g.drawRoundedRectangle (area, menuCornerRadius, 1.0f);
}

void VexaLookAndFeel::drawSubMenuArrow (juce::Graphics& g, juce::Rectangle<float>& area, const juce::Font& font,
                                        juce::Colour colour)
{
    const auto size = font.getAscent() * 0.6f;
    const auto x = area.removeFromRight (juce::jmin (size, area.getWidth())).getX();
    const auto centreY = area.getCentreY();
    juce::Path arrow;
    arrow.startNewSubPath (x, centreY - size * 0.5f);
    arrow.lineTo (x + size * 0.6f, centreY);
    arrow.lineTo (x, centreY + size * 0.5f);
    g.setColour (colour);
    g.strokePath (arrow, juce::PathStrokeType (1.0f));
}

void VexaLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // A row 9 high gives 9 * 0.5 - 0.5 = 4, so the one-pixel line has 4 pixels above and
        // below.
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // A given colour replaces the default but not the highlight colour. An inactive item gets half
    // the alpha and no highlight bar, even under the mouse.
    auto colour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else if (! isActive)
    {
        colour = colour.withMultipliedAlpha (0.5f);
    }
    g.setColour (colour);

    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    // A row 24 high is 22 after the one-pixel trim, which limits the font to 16.9. The same number
    // sets the width of the icon column, so icons grow with the row and not with the font.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // Taken off the row with or without an icon or tick, so that plain and ticked items line up.
    // An item with an icon has its text pushed further right by half that width, and its tick is
    // not drawn.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    auto textArea = r.toFloat();
    if (hasSubMenu)
        drawSubMenuArrow (g, textArea, font, colour);
    r = textArea.toNearestInt();
    r.removeFromRight (3);
    g.setColour (colour);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (describeShortcut (shortcutKeyText), r, juce::Justification::centredRight, true);
    }
}

juce::Font VexaLookAndFeel::getPopupMenuFont()
{
    return (*fonts)[EmbeddedFonts::signikaRegular13];
}

int VexaLookAndFeel::getPopupMenuBorderSize()
{
    return 2;
}

void VexaLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    auto outline = label.findColour (juce::Label::outlineColourId);
    // While a label is edited its editor shows the text, so only the background and the undimmed
    // outline are drawn here.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        const auto textColour = label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha);

        // Only fonts whose name contains Signika are swapped, keeping height and style; others are
        // drawn as set. The swapped text wraps to the label's width but is not squeezed or limited
        // in lines, as the fitted text below is.
        if (settings->useSystemFonts.get() && font.getTypefaceName().contains ("Signika"))
        {
            juce::AttributedString s;
            s.setJustification (label.getJustificationType());
            s.append (label.getText(), systemSansFont (font.getHeight(), font.getStyleFlags()), textColour);
            juce::TextLayout layout;
            layout.createLayout (s, (float) textArea.getWidth());
            layout.draw (g, textArea.toFloat());
        }
        else
        {
            g.setColour (textColour);
            g.setFont (font);
            // As many lines as fit: 40 pixels of height and a 13-pixel font give 3. A label lower
            // than its font still gets 1.
            g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                              juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                              label.getMinimumHorizontalScale());
        }
        outline = outline.withMultipliedAlpha (alpha);
    }

    g.setColour (outline);
    g.drawRect (label.getLocalBounds());
}

void VexaLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    // Three diagonal strokes, each nearer the corner. At 16 by 16 they run from 1, 14 to 14, 1,
    // then from 5.88, 14 to 14, 5.88, and last from 10.5, 14 to 14, 10.5.
    const auto wd = (float) w - 2.0f, ht = (float) h - 2.0f;
    g.setColour (juce::Colour (Palette::dimGrey));
    g.drawLine (1.0f, ht, wd, 1.0f, 2.0f);
    g.drawLine (0.42f * wd, ht, wd, 0.42f * ht, 2.0f);
    g.drawLine (0.75f * wd, ht, wd, 0.75f * ht, 2.0f);
}

juce::Rectangle<int> VexaLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    if (! settings->showTooltips.get())
        return {};

    // The layout is only measured here, so black has no effect. The 14 and 6 added below are the
    // room around the text, which drawTooltip centres.
    const auto layout = layoutTooltip (tipText, juce::Colours::black);
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);
    // The tip goes to the side of the pointer with more room. In a parent 1000 wide, a pointer at
    // 900 and a tip 100 wide give 900 - 112 = 788, so it ends 12 pixels before the pointer; a
    // pointer at 100 puts it at 124. constrainedWithin then pushes back what still sticks out.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void VexaLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The setting is read at each paint, so a tip already up draws nothing once it is repainted
    // with the setting off.
    if (! settings->showTooltips.get())
        return;

    const juce::Rectangle<float> bounds ((float) width, (float) height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 3.0f);
    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

void VexaLookAndFeel::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen,
                                                      int width, int height)
{
    constexpr float triangleSize = 8.0f;
    const auto centreY = (float) height * 0.5f;
    juce::Path triangle;
    // Both shapes are centred on x 10 so that the triangle seems to turn in place. At height 24
    // the open one spans 6 to 14 across and 10 to 14 down, the closed one 8 to 12 across and 8 to
    // 16 down.
    if (isOpen)
        triangle.addTriangle (6.0f, centreY - 2.0f, 6.0f + triangleSize, centreY - 2.0f, 10.0f, centreY + 2.0f);
    else
        triangle.addTriangle (8.0f, centreY - triangleSize * 0.5f, 12.0f, centreY, 8.0f,
                              centreY + triangleSize * 0.5f);
    g.setColour (juce::Colour (Palette::grey99));
    g.strokePath (triangle, juce::PathStrokeType (1.0f));

    g.setColour (juce::Colour (Palette::dimGrey));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, alertTitlePointHeight));
    g.drawText (name, 20, 0, juce::jmax (0, width - 20), height, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (Palette::dark));
    g.fillRect (10, height - 1, juce::jmax (0, width - 20), 1);
}

void VexaLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    g.setColour (header.findColour (juce::TableHeaderComponent::backgroundColourId));
    g.fillRect (header.getLocalBounds());
}

void VexaLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                       double progress, const juce::String& textToShow)
{
    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRect (0, 0, width, height);
    // Zero and negative values leave the bare track. At width 200, 0.25 fills 50 pixels, and
    // values above 1 stop at the full width.
    if (progress > 0.0)
    {
        g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));
        g.fillRect (0.0f, 0.0f, (float) (width * juce::jmin (1.0, progress)), (float) height);
    }
    if (textToShow.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.drawFittedText (textToShow, 0, 0, width, height, juce::Justification::centred, 1);
    }
}

} // namespace vexa
