#pragma once

#include "state/TagNode.h"
#include "ui/kit/XButton.h"
#include "ui/kit/IconImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

class AppActions;
class TagWidthCache;

// One tag as a chip: a rounded label (a plain underline for a typed word)
// with a coloured strip for tags, genres and labels, the key icon for keys,
// an optional count and the cross that removes it. Its width follows its
// text. Message thread.
class TagButton : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    TagButton();
    ~TagButton() override;

    std::function<void (TagButton&, bool leftButton)> onClick;
    std::function<void (TagButton&)> onRemove;

    void setTag (TagNode::Ptr newTag);
    const TagNode::Ptr& getTag() const noexcept { return tag; }
    void setCount (int newCount);
    int getCount() const noexcept { return count; }
    void setRemovable (bool shouldBeRemovable);
    bool isRemovable() const noexcept { return removable; }
    void setRemoveTooltip (const juce::String& text);
    void setRemoveHelp (const juce::String& title, const juce::String& text);
    void setChipHelp (const juce::String& title, const juce::String& text);
    void setActions (AppActions* controller) noexcept { actions = controller; }

    int getWidthNeeded() const;
    // The text drawn: the key's name, or the upper-case name with its count.
    juce::String getLabel() const;
    bool hasKeyIcon() const noexcept { return ! keyIcon.isEmpty(); }
    XButton& getCross() noexcept { return cross; }

    static constexpr int preferredHeight = 24;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;

private:
    void showCrossHelp (bool show);
    void drawLabel (juce::Graphics&, juce::Rectangle<int> area, juce::Rectangle<int> opaqueFill);

    bool removable = true;
    juce::String removeTooltip, removeHelpText, removeHelpTitle, chipHelpText, chipHelpTitle;
    XButton cross;
    TagNode::Ptr tag;
    int count = 0;
    juce::String shownLabel;
    TagWidthCache& widths;
    IconImage keyIcon;
    juce::Font font;
    AppActions* actions = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagButton)
};

} // namespace vexa
