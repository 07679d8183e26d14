/*
 * Runs a pop-up menu in a modal loop and returns the chosen id; a build that permits no modal
 * loops shows nothing and returns 0, just like a dismissed menu.
 */
#include "ui/sampleview/PanelMenu.h"

namespace vexa
{

int PanelMenu::showSynchronously (juce::PopupMenu& menu, juce::Component* target)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    auto options = juce::PopupMenu::Options();

    if (target != nullptr)
        options = options.withTargetScreenArea (target->getScreenBounds().withHeight (target->getHeight() + 3));

    return menu.showMenu (options);
#else
    juce::ignoreUnused (menu, target);
    return 0;
#endif
}

} // namespace vexa
