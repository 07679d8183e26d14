#pragma once

#include "ui/kit/CaretButton.h"
#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

// Stands at the end of a chip row for the chips that did not fit: their
// number and a caret that opens them. Message thread.
class TagOverflowButton : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    TagOverflowButton();
    ~TagOverflowButton() override;

    std::function<void (const juce::MouseEvent&)> onClick;

    void setCount (int newCount);
    int getCount() const noexcept { return count; }
    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }
    int getWidthNeeded() const;

    static constexpr int preferredHeight = 24;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    CaretButton caret;
    int count = 0;
    bool highlighted = false;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagOverflowButton)
};

} // namespace vexa
