/*
 * Builds a vector picture from one large circle and five small ones, and gives it to a button that
 * scales it to fit, so only the proportions of the coordinates matter.
 */
#include "ui/sidepanel/MidiButton.h"

#include <array>

namespace vexa
{

namespace
{
    constexpr float outerDiameter = 23.0f;
    constexpr float pinDiameter = 2.0f;
    constexpr float outlineWidth = 2.0f;
    // Each pair is the top-left corner of a pin's box, not its centre: the first pin covers 6 to 8
    // across and 11 to 13 down.
    constexpr std::array<std::pair<float, float>, 5> pins { { { 6.0f, 11.0f }, { 8.0f, 7.0f }, { 12.0f, 5.0f }, { 17.0f, 7.0f }, { 19.0f, 11.0f } } };

    juce::Path socketPath()
    {
        juce::Path path;
        path.addEllipse (2.0f, 2.0f, outerDiameter, outerDiameter);

        for (const auto& [x, y] : pins)
            path.addEllipse (x, y, pinDiameter, pinDiameter);

        path.setUsingNonZeroWinding (true);
        return path;
    }
}

MidiButton::MidiButton()
    : juce::DrawableButton ("midi", juce::DrawableButton::ImageFitted),
      socket (std::make_unique<juce::DrawablePath>())
{
    socket->setPath (socketPath());
    socket->setFill (juce::Colour (socketColour));
    socket->setStrokeFill (juce::Colours::transparentBlack);
    socket->setStrokeThickness (outlineWidth);
    // The button copies the drawable, so path and colours must be set before this call.
    setImages (socket.get());
    setTooltip (TRANS ("MIDI activity indicator"));
}

} // namespace vexa
