/*
 * Paints the libraries page's heading through the painter in TagsHeading, with a white folder icon
 * created once in the constructor and a font 16 high.
 */
#include "ui/sidepanel/LibrariesHeading.h"

#include "ui/shell/Icons.h"
#include "ui/sidepanel/TagsHeading.h"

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
