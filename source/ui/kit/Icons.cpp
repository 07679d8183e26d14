#include "ui/kit/Icons.h"

#include <VexaBinaryData.h>

#include <map>

namespace vexa
{

namespace
{
    // Each compiled-in SVG parsed once; later requests copy the drawable, which
    // is far cheaper than reading the XML again (a page of 300 library rows
    // asks for a few icons per row). Freed with the framework's shutdown.
    struct ParsedIcons : juce::DeletedAtShutdown
    {
        ~ParsedIcons() override { clearSingletonInstance(); }

        std::map<const char*, std::unique_ptr<juce::Drawable>> drawables;

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ParsedIcons)
    };

    JUCE_IMPLEMENT_SINGLETON (ParsedIcons)
} // namespace

Icons::Source Icons::source (const juce::String& name)
{
    int size = 0;
    const auto resourceName = name.replaceCharacter ('-', '_') + "_svg";
    const auto* data = VexaBinaryData::getNamedResource (resourceName.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return {};
    return { data, (size_t) size };
}

std::unique_ptr<juce::Drawable> Icons::parse (Source svg)
{
    if (svg.isEmpty())
        return std::make_unique<juce::DrawableComposite>();
    auto& parsed = ParsedIcons::getInstance()->drawables[svg.data];
    if (parsed == nullptr)
        parsed = juce::Drawable::createFromImageData (svg.data, svg.size);
    if (parsed == nullptr)
        return std::make_unique<juce::DrawableComposite>();
    return parsed->createCopy();
}

std::unique_ptr<juce::Drawable> Icons::create (const juce::String& name, juce::Colour colour)
{
    auto drawable = parse (source (name));
    if (colour != juce::Colours::black)
        drawable->replaceColour (juce::Colours::black, colour);
    return drawable;
}

} // namespace vexa
