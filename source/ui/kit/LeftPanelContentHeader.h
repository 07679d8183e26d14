#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

class LayoutState;

// The heading strip above a side-panel page: a title and a thin band in the
// page colour under it. Its owner sizes it to the layout's header height.
// Message thread.
class LeftPanelContentHeader : public ActionComponent
{
public:
    LeftPanelContentHeader();

    void init() override;
    void setTitle (const juce::String& text);
    juce::String getTitle() const { return label.getText(); }
    void setTitleColour (juce::Colour colour);
    juce::Colour getTitleColour() const { return label.findColour (juce::Label::textColourId); }
    // Where the title's text ends, in the heading's coordinates.
    int getTitleRight() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr juce::uint32 bandColour = Palette::dark;
    static constexpr int bandHeight = 4;

private:
    juce::Label label;
    LayoutState* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftPanelContentHeader)
};

} // namespace vexa
