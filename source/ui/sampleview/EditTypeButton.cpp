/*
 * Paints a small two-state button whose icon depends on the loop flag set by the owner and on the
 * hover state that JUCE passes in. The four drawables are built once in the constructor, so
 * painting only picks one.
 */
#include "ui/sampleview/EditTypeButton.h"

#include "ui/kit/Icons.h"

namespace vexa
{

EditTypeButton::EditTypeButton()
    : juce::Button ("Edit type"),
      loopNormal (Icons::create ("loop_icn", juce::Colours::white)),
      loopHover (Icons::create ("loop_icn", juce::Colour (hoverColour))),
      oneShotNormal (Icons::create ("right_arrow_icn", juce::Colours::white)),
      oneShotHover (Icons::create ("right_arrow_icn", juce::Colour (hoverColour)))
{
}

void EditTypeButton::setLoop (bool isLoop)
{
    loop = isLoop;
    repaint();
}

void EditTypeButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (juce::Colour (faceColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
    // A reference, since the unique_ptr members keep ownership.
    const auto& icon = loop ? (highlighted ? loopHover : loopNormal) : (highlighted ? oneShotHover : oneShotNormal);
    icon->drawWithin (g, { 6.0f, 4.0f, 15.0f, 13.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
}

} // namespace vexa
