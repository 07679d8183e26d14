/*
 * Draws the libraries heading by handing an icon, made white once in the constructor, to the
 * painter it borrows from TagsHeading.
 */
#include "ui/kit/LibrariesHeading.h"

#include "ui/kit/Icons.h"
#include "ui/kit/TagsHeading.h"

namespace vexa
{

LibrariesHeading::LibrariesHeading()
    : icon (Icons::create ("folder_icn", juce::Colours::white))
{
}

void LibrariesHeading::paint (juce::Graphics& g)
{
    TagsHeading::paintHeading (g, getLocalBounds(), true, "LIBRARIES", icon.get(),
                               (*fonts)[EmbeddedFonts::signikaRegular].withHeight (16.0f));
}

} // namespace vexa
