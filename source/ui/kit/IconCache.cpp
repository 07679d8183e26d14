/*
 * Caches parsed drawables by SVG address, not text; a failed parse is retried.
 */
#include "ui/kit/IconCache.h"

namespace vexa
{

const juce::Drawable* IconCache::find (const char* svg, size_t size)
{
    auto& parsed = drawables[svg];
    if (parsed == nullptr)
        parsed = juce::Drawable::createFromImageData (svg, size);
    return parsed.get();
}

} // namespace vexa
