#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

// The pop-up menus of the sample edit buttons (one sample and the
// multi-selection): type, tempo and key. Each is shown synchronously below
// its button and returns the chosen id, 0 when dismissed. Message thread.
struct EditMenus
{
    // Shows a menu against a screen area; tests put a chooser here. An empty
    // one shows the real menu.
    using Shower = std::function<int (juce::PopupMenu&, juce::Rectangle<int> screenArea)>;

    static juce::PopupMenu createTypeEditMenu (juce::LookAndFeel* lookAndFeel);
    static int showTypeEditMenu (juce::Component& button, juce::LookAndFeel* lookAndFeel, const Shower& shower = {});

    static juce::PopupMenu createBpmEditMenu (bool withEditEntry, juce::LookAndFeel* lookAndFeel);
    static int showBpmEditMenu (juce::Component& button, int xOffset, bool withEditEntry, juce::LookAndFeel* lookAndFeel,
                                const Shower& shower = {});

    // Ids keyBaseId + key number (keyBaseId: no key) and resetKeyId.
    static int showKeyEditMenu (int key, juce::Component& button, juce::LookAndFeel* lookAndFeel, bool forSelection,
                                const Shower& shower = {});

    // Where each menu is attached: the button's screen rectangle moved and made 3 px taller.
    static juce::Rectangle<int> typeMenuArea (const juce::Component& button);
    static juce::Rectangle<int> bpmMenuArea (const juce::Component& button, int xOffset);
    static juce::Rectangle<int> keyMenuArea (const juce::Component& button, bool forSelection);

    static int show (juce::PopupMenu& menu, juce::Rectangle<int> screenArea, const Shower& shower);

    static constexpr int oneShotId = 1017, loopId = 1018;
    static constexpr int editBpmId = 1004, halveBpmId = 1005, doubleBpmId = 1006, resetBpmId = 1007;
    static constexpr int keyBaseId = 1000, resetKeyId = 999;
};

} // namespace vexa
