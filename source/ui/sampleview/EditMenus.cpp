#include "ui/sampleview/EditMenus.h"

#include "controller/Menus.h"

namespace vexa
{

namespace
{
    constexpr int extraHeight = 3, typeShift = 3, selectionKeyShift = -6, sampleKeyShift = -17;

    juce::PopupMenu withLookAndFeel (juce::PopupMenu menu, juce::LookAndFeel* lookAndFeel)
    {
        if (lookAndFeel != nullptr)
            menu.setLookAndFeel (lookAndFeel);
        return menu;
    }
} // namespace

int EditMenus::show (juce::PopupMenu& menu, juce::Rectangle<int> screenArea, const Shower& shower)
{
    if (shower != nullptr)
        return shower (menu, screenArea);
    return menu.showMenu (juce::PopupMenu::Options().withTargetScreenArea (screenArea));
}

juce::Rectangle<int> EditMenus::typeMenuArea (const juce::Component& button)
{
    const auto r = button.getScreenBounds();
    return { r.getX() + typeShift, r.getY(), r.getWidth(), r.getHeight() + extraHeight };
}

juce::Rectangle<int> EditMenus::bpmMenuArea (const juce::Component& button, int xOffset)
{
    const auto r = button.getScreenBounds();
    return { r.getX() + xOffset, r.getY(), r.getWidth(), r.getHeight() + extraHeight };
}

juce::Rectangle<int> EditMenus::keyMenuArea (const juce::Component& button, bool forSelection)
{
    const auto r = button.getScreenBounds();
    return { r.getX() + (forSelection ? selectionKeyShift : sampleKeyShift), r.getY(), r.getWidth(), r.getHeight() + extraHeight };
}

juce::PopupMenu EditMenus::createTypeEditMenu (juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    menu.addItem (oneShotId, TRANS ("One Shot"));
    menu.addItem (loopId, TRANS ("Loop"));
    return withLookAndFeel (std::move (menu), lookAndFeel);
}

int EditMenus::showTypeEditMenu (juce::Component& button, juce::LookAndFeel* lookAndFeel, const Shower& shower)
{
    auto menu = createTypeEditMenu (lookAndFeel);
    return show (menu, typeMenuArea (button), shower);
}

juce::PopupMenu EditMenus::createBpmEditMenu (bool withEditEntry, juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    if (withEditEntry)
        menu.addItem (editBpmId, TRANS ("Edit"));
    menu.addItem (halveBpmId, TRANS ("Halve"));
    menu.addItem (doubleBpmId, TRANS ("Double"));
    menu.addItem (resetBpmId, TRANS ("Reset"));
    return withLookAndFeel (std::move (menu), lookAndFeel);
}

int EditMenus::showBpmEditMenu (juce::Component& button, int xOffset, bool withEditEntry, juce::LookAndFeel* lookAndFeel,
                                const Shower& shower)
{
    auto menu = createBpmEditMenu (withEditEntry, lookAndFeel);
    return show (menu, bpmMenuArea (button, xOffset), shower);
}

int EditMenus::showKeyEditMenu (int key, juce::Component& button, juce::LookAndFeel* lookAndFeel, bool forSelection, const Shower& shower)
{
    auto menu = Menus::createKeyMenu (key, lookAndFeel, keyBaseId);
    return show (menu, keyMenuArea (button, forSelection), shower);
}

} // namespace vexa
