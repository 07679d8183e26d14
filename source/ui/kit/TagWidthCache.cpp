/*
 * Shares one cache of text widths and label images among counted users. The first acquire makes
 * it, and each acquire needs one release; the lock covers the pointer and the count, not the two
 * maps. getTextWidth fills its map itself, while a caller looks a label up with findLabel and, on
 * a miss, hands over its own through keepLabel.
 */
#include "ui/kit/TagWidthCache.h"

#include "ui/kit/ShortSpinLock.h"

#include <cmath>
#include <utility>

namespace vexa
{
namespace
{
    ShortSpinLock cacheLock;
    TagWidthCache* cache = nullptr;
    int users = 0;
} // namespace

TagWidthCache::TagWidthCache()
    : font (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f))
{
}

TagWidthCache& TagWidthCache::acquire()
{
    const std::lock_guard<ShortSpinLock> hold (cacheLock);
    if (cache == nullptr)
        cache = new TagWidthCache();
    ++users;
    return *cache;
}

void TagWidthCache::release()
{
    TagWidthCache* gone = nullptr;
    {
        const std::lock_guard<ShortSpinLock> hold (cacheLock);
        if (users > 0 && --users == 0)
            std::swap (gone, cache);
    }
    // Deleted after the lock is let go, so the destructor does not run while others spin on it.
    delete gone;
}

int TagWidthCache::getNumUsers()
{
    const std::lock_guard<ShortSpinLock> hold (cacheLock);
    return users;
}

int TagWidthCache::getTextWidth (const juce::String& text)
{
    if (const auto found = widths.find (text); found != widths.end())
        return found->second;
    const auto width = (int) std::ceil (font.getStringWidthFloat (text.toUpperCase()));
    widths.emplace (text, width);
    return width;
}

const TagWidthCache::KeptLabel* TagWidthCache::findLabel (const juce::String& key) const
{
    const auto found = labels.find (key);
    // The pointer lasts until keepLabel empties the map or replaces this label.
    return found != labels.end() ? &found->second : nullptr;
}

void TagWidthCache::keepLabel (const juce::String& key, KeptLabel label)
{
    // Bounded: a library's tags are few, but renamed and new ones add keys.
    if (labels.size() >= maxKeptLabels)
        labels.clear();
    ++labelsMade;
    labels.insert_or_assign (key, std::move (label));
}

} // namespace vexa
