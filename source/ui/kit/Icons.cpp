#include "ui/kit/Icons.h"

#include "ui/kit/IconCache.h"

#include <VexaBinaryData.h>

namespace vexa
{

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
    // Parsed once for as long as an editor holds the cache; without a holder
    // the cache lives for this call only.
    const juce::SharedResourcePointer<IconCache> cache;
    const auto* parsed = cache->find (svg.data, svg.size);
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
