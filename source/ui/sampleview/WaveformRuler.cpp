/*
 * Draws and lays out the strip above the waveform and turns presses on its two zoom buttons into
 * repeated zoom steps. The visible part of the sample is held in the layout state as a start and
 * an end between 0 and 1; each step changes it there, and the state's change message comes back to
 * light or dim the buttons. A press makes one step at once and starts the timer, whose ticks make
 * further steps until the button is released or the largest zoom is reached. init() must come
 * first, as it fetches the layout state and connects the buttons.
 */
#include "ui/sampleview/WaveformRuler.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/sampleview/WaveformZoom.h"
#include "ui/kit/Icons.h"

namespace vexa
{

namespace
{
    const juce::Rectangle<int> snapChooserArea { 44, 21, 55, 15 };
    const juce::Rectangle<int> snapLabelArea { 10, 21, 35, 15 };
    constexpr float snapLabelPointHeight = 12.0f;

    // Describes one zoom button: the "on" colours are the lit look, used while zooming that way is
    // possible, and the plain ones the dimmed look. Hovering changes only a lit button.
    IconDescription zoomButton (const juce::String& name, const juce::String& tooltip, const juce::String& icon)
    {
        constexpr juce::uint32 black = Palette::black, dark = Palette::mid, lit = Palette::grey99, white = Palette::white,
                               pressed = Palette::accent;
        IconDescription description;
        description.name = name;
        description.tooltip = tooltip;
        description.switches = IconDescription::toggleImages | IconDescription::downImages;
        description.svg[IconDescription::normal] = Icons::source (icon);
        description.colours[IconDescription::normal] = { black, dark };
        description.colours[IconDescription::over] = { black, dark };
        description.colours[IconDescription::on] = { black, lit };
        description.colours[IconDescription::overOn] = { black, white };
        description.colours[IconDescription::down] = { black, dark };
        description.colours[IconDescription::disabled] = { black, dark };
        description.colours[IconDescription::downOn] = { black, pressed };
        return description;
    }
} // namespace

WaveformRuler::WaveformRuler()
    : tabShape (Icons::create ("grid_fancyback", juce::Colour (stripColour))),
      zoomInButton (zoomButton ("Zoom In", TRANS ("Zoom in sample waveform"), "zoom_in")),
      zoomOutButton (zoomButton ("Zoom Out", TRANS ("Zoom out sample waveform"), "zoom_out"))
{
    setName ("WaveformRuler");
    snapChooser.setTooltip (TRANS ("Snap sample start and end flags"));
    snapChooser.setRepaintsOnMouseActivity (true);
}

WaveformRuler::~WaveformRuler()
{
    stopTimer();
    if (layout != nullptr)
        layout->removeChangeListener (this);
}

void WaveformRuler::init()
{
    ActionComponent::setActionsAndInit (ruler, actions);
    ActionComponent::setActionsAndInit (snapChooser, actions);
    addAndMakeVisible (ruler);
    addAndMakeVisible (zoomInButton);
    addAndMakeVisible (zoomOutButton);
    addAndMakeVisible (snapChooser);
    for (auto* button : { &zoomInButton, &zoomOutButton })
    {
        // The toggle state tells whether zooming that way is possible, so a click must not flip
        // it.
        button->setClickingTogglesState (false);
        button->setWantsKeyboardFocus (false);
    }
    zoomInButton.onMouseDown = [this] (const juce::MouseEvent& e)
    { startZoom (true, e); };
    zoomOutButton.onMouseDown = [this] (const juce::MouseEvent& e)
    { startZoom (false, e); };
    // Both buttons share the timer, so releasing either one ends the zoom.
    zoomInButton.onMouseUp = zoomOutButton.onMouseUp = [this] (const juce::MouseEvent&)
    { stopTimer(); };
    setTooltip (TRANS ("Time ruler"));
    layout = actions->getModel().getLayoutState();
    layout->addChangeListener (this);
    // Asks for a change message right away, so the buttons get their first lit or dimmed state
    // without waiting for a zoom.
    layout->sendChangeMessage();
}

void WaveformRuler::setRulerWidth (int width)
{
    rulerWidth = width;
    resized();
}

void WaveformRuler::resized()
{
    const auto h20 = juce::jmin (getHeight(), stripHeight);
    const auto bh = juce::jmax (h20 - 2 * buttonY, 0);
    ruler.setBounds (0, 0, juce::jmax (rulerWidth, 0), h20);

    // From the right edge inwards: a gap, zoom in, a gap, zoom out.
    auto x = juce::jmax (getWidth(), 0);
    // Moves x left by one slot and returns the width that was really there. In a strip 500 wide,
    // zoom in lands at 480 and zoom out at 460, each 10 wide; in one 25 wide, zoom out shrinks to
    // width 0 instead of getting a negative position.
    const auto step = [&x]
    {
        const auto w = juce::jmin (buttonSlot, x);
        x -= w;
        return w;
    };
    step();
    const auto inWidth = step();
    zoomInButton.setBounds (x, buttonY, inWidth, bh);
    step();
    const auto outWidth = step();
    zoomOutButton.setBounds (x, buttonY, outWidth, bh);
    snapChooser.setBounds (snapChooserArea);
}

void WaveformRuler::paint (juce::Graphics& g)
{
    const auto h20 = juce::jmin (getHeight(), stripHeight);
    g.setColour (juce::Colour (stripColour));
    g.fillRect (0, 0, getWidth(), h20);
    g.fillRect (0, stripHeight, tabX, getHeight() - stripHeight);
    if (tabShape != nullptr)
        tabShape->draw (g, 1.0f, juce::AffineTransform::translation ((float) tabX, (float) stripHeight));
    g.setColour (juce::Colour (snapTextColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, snapLabelPointHeight));
    g.drawText (TRANS ("Snap:"), snapLabelArea, juce::Justification::topLeft, true);
}

void WaveformRuler::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The zoom factor is the inverse of the visible share: a view from 0.25 to 0.5 gives 4, the
    // whole sample gives 1.
    const auto factor = 1.0 / (layout->waveformViewEnd.get() - layout->waveformViewStart.get());
    // A factor a rounding away from its limit counts as at the limit.
    const auto canZoomOut = factor > 1.0 + 1.0e-9;
    const auto canZoomIn = factor < WaveformZoom::maxZoom * (1.0 - 1.0e-9);
    for (auto [button, on] : { std::pair<IconButton*, bool> { &zoomOutButton, canZoomOut }, { &zoomInButton, canZoomIn } })
        if (button->getToggleState() != on)
        {
            button->setToggleState (on, juce::dontSendNotification);
            button->repaint();
        }
}

void WaveformRuler::startZoom (bool zoomIn, const juce::MouseEvent& e)
{
    auto& button = zoomIn ? zoomInButton : zoomOutButton;
    // A dimmed button ignores the press, so no zoom starts in a direction already at its limit.
    if (! e.mods.isLeftButtonDown() || ! button.getToggleState() || layout == nullptr)
        return;
    // Set before the first step, which reads it, as do the later timer ticks.
    zoomingIn = zoomIn;
    zoomStepAroundCentre();
    startTimer (firstRepeatMs);
}

void WaveformRuler::zoomStepAroundCentre()
{
    const auto start = layout->waveformViewStart.get();
    const auto range = layout->waveformViewEnd.get() - start;
    // The middle of the view is pinned to the middle of the strip: a view from 0.2 to 0.6 zooms
    // around 0.4.
    WaveformZoom::zoom (zoomingIn ? zoomStep : -zoomStep, start + range * 0.5, 0.5, *layout);
}

void WaveformRuler::timerCallback()
{
    if (layout == nullptr)
    {
        stopTimer();
        return;
    }
    const auto factor = 1.0 / (layout->waveformViewEnd.get() - layout->waveformViewStart.get());
    // Uses the same tolerance as the button's lit state, so the repeat ends where the button goes
    // dim.
    if (factor >= WaveformZoom::maxZoom * (1.0 - 1.0e-9))
    {
        stopTimer();
        return;
    }
    zoomStepAroundCentre();
    // Restarting replaces the longer first delay with the shorter repeat interval.
    startTimer (repeatMs);
}

void WaveformRuler::mouseEnter (const juce::MouseEvent&)
{
    showHelp (TRANS (Ruler::helpTitle), TRANS (Ruler::helpText));
}

void WaveformRuler::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

} // namespace vexa
