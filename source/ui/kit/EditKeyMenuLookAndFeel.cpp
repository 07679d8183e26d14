/*
 * Fixes two choices of the base: no arrow room, common items.
 */
#include "ui/kit/EditKeyMenuLookAndFeel.h"

namespace vexa
{

EditKeyMenuLookAndFeel::EditKeyMenuLookAndFeel (juce::Colour menuColour)
    : EditMenuLookAndFeel (menuColour, false, Items::common)
{
}

} // namespace vexa
