/*
 * Looks up an embedded SVG by name and parses it, giving an empty drawable on failure so callers
 * need no null test.
 */
#include "ui/shell/Icons.h"

#include <VexaBinaryData.h>

namespace vexa
{

std::unique_ptr<juce::Drawable> Icons::create (const juce::String& name, juce::Colour colour)
{
    int size = 0;
    // Matches the resource naming: "zoom-in" becomes "zoom_in_svg".
    const auto resourceName = name.replaceCharacter ('-', '_') + "_svg";
    const auto* data = VexaBinaryData::getNamedResource (resourceName.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return std::make_unique<juce::DrawableComposite>();

    auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
    if (drawable == nullptr)
        return std::make_unique<juce::DrawableComposite>();
    if (colour != juce::Colours::black)
        drawable->replaceColour (juce::Colours::black, colour);
    return drawable;
}

} // namespace vexa
