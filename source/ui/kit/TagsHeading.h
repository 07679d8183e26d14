#pragma once

#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A group heading of the search field's suggestion list: the tag icon and
// "TAGS", "GENRES" or "LABELS" on the accent blue; the heading of the first
// row has rounded top corners. Message thread.
class TagsHeading : public juce::Component
{
public:
    TagsHeading (int type, bool first);

    int getType() const noexcept { return type; }
    bool isFirst() const noexcept { return first; }
    const juce::String& getTitle() const noexcept { return title; }

    static juce::String titleFor (int type);
    // The heading's drawing, shared with the libraries heading.
    static void paintHeading (juce::Graphics&, juce::Rectangle<int> area, bool first, const juce::String& title,
                              juce::Drawable* icon, const juce::Font& font);

    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<juce::Drawable> icon;
    bool first;
    int type;
    juce::String title;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagsHeading)
};

} // namespace vexa
