/*
 * Keeps a shop link beside the title text it inherits and opens it on a left click; other mouse
 * buttons do nothing.
 */
#include "ui/online/ProductInfoGenre.h"

#include "online/WebPageOpener.h"

namespace vexa
{

ProductInfoGenre::ProductInfoGenre (juce::String shopLink)
    : link (std::move (shopLink))
{
    setName ("Genre");
}

void ProductInfoGenre::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        WebPageOpener::open (link);
}

} // namespace vexa
