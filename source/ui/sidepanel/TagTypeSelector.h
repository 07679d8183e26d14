#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

// One tab of the tags page: the type's name beside a bar in the type's
// colour. A left release runs onClick. Message thread.
class TagTypeSelector : public ActionComponent,
                        public juce::SettableTooltipClient
{
public:
    explicit TagTypeSelector (int tagType);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void setSelected (bool shouldBeSelected) { selected = shouldBeSelected; }
    bool isSelected() const noexcept { return selected; }
    int getType() const noexcept { return type; }
    juce::String getText() const;

    std::function<void()> onClick;
    juce::String helpTitle, helpText;

private:
    const int type;
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagTypeSelector)
};

} // namespace vexa
