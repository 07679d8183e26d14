/*
 * Draws an icon with a label, and swaps the icon for a turning wait sign while busy. setBusy
 * starts or stops the timer, whose ticks do nothing but repaint, so the sign moves only while it
 * is wanted. The mouse overrides keep right presses away from juce::Button and write the help text
 * to the layout state when actions is set.
 */
#include "ui/online/DownloadButton.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"

namespace vexa
{

DownloadButton::DownloadButton (const juce::String& text)
    : juce::Button (text),
      whiteIcon (Icons::create ("cloud_dl_icn", juce::Colours::white)),
      overIcon (Icons::create ("cloud_dl_icn", juce::Colour (Palette::hover))),
      disabledIcon (Icons::create ("cloud_dl_icn", juce::Colour (Palette::dimGrey))),
      label (text)
{
}

DownloadButton::~DownloadButton()
{
    stopTimer();
}

void DownloadButton::setHelpText (const juce::String& title, const juce::String& text)
{
    helpTitle = title;
    helpText = text;
}

void DownloadButton::setBusy (bool shouldBeBusy)
{
    // Repeated calls with the same value return here, so they neither restart the timer nor
    // repaint.
    if (busy == shouldBeBusy)
        return;
    busy = shouldBeBusy;
    if (busy)
        startTimer (spinMs);
    else
        stopTimer();
    repaint();
}

void DownloadButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f).withHeight (13.0f));
    juce::Drawable* icon = nullptr;
    juce::Colour text;
    // Disabled wins over highlighted. Busy does not change the text colour: a disabled busy link
    // has dim text beside the wait sign, an enabled one keeps its white or hover text.
    if (! isEnabled())
    {
        icon = busy ? nullptr : disabledIcon.get();
        text = juce::Colour (Palette::dimGrey);
    }
    else if (highlighted)
    {
        icon = overIcon.get();
        text = juce::Colour (Palette::hover);
    }
    else
    {
        icon = whiteIcon.get();
        text = juce::Colours::white;
    }
    if (busy)
        getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colours::white, 0, 0, 14, 14);
    else if (icon != nullptr)
        icon->drawWithin (g, { 0.0f, 1.0f, 15.0f, 12.0f }, juce::RectanglePlacement::centred, 1.0f);
    g.setColour (text);
    g.drawText (label, 24, 0, getWidth(), 15, juce::Justification::topLeft, true);
}

void DownloadButton::mouseDown (const juce::MouseEvent& e)
{
    // A right press never arms the click.
    if (! e.mods.isPopupMenu())
        juce::Button::mouseDown (e);
}

void DownloadButton::mouseUp (const juce::MouseEvent& e)
{
    // The release of a right press still carries its button in the modifiers. Returning here keeps
    // it from the base class, which could otherwise treat it as a click.
    if (e.mods.isPopupMenu())
    {
        if (onSecondaryClick != nullptr)
            onSecondaryClick();
        return;
    }
    juce::Button::mouseUp (e);
}

void DownloadButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    if (actions != nullptr)
        actions->getModel().getLayoutState()->setHelp (helpTitle, helpText);
}

void DownloadButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    // Dragging out with the left button held leaves the help text standing; an exit without that
    // button clears it.
    if (actions != nullptr && ! juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        actions->getModel().getLayoutState()->setHelp ({}, {});
}

void DownloadButton::timerCallback()
{
    repaint();
}

} // namespace vexa
