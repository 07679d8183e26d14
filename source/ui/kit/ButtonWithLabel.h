#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/LeftClickOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// An icon followed by a text label, 15 px high, as wide as both; the text
// and the icon take the hover colour under the mouse. Message thread.
class ButtonWithLabel : public LeftClickOnly<juce::DrawableButton>
{
public:
    explicit ButtonWithLabel (const juce::String& name);

    // Builds both images from the icon (taken over) and the text.
    void setContent (std::unique_ptr<juce::Drawable> icon, const juce::String& text, juce::Colour textColour,
                     juce::Colour hoverColour, int gap, float pointHeight, float textY);
    void setText (const juce::String& text);
    // The dialog buttons' form: the path stroked 1 px in the colour, gap 10,
    // 17-point text; the hover colour is the colour darkened by 1.3.
    void setStrokedIcon (const juce::Path& path, juce::Colour colour, const juce::String& text);

    // The hover colour of the dialog buttons: each component divided by 1.3.
    static juce::Colour hoverOf (juce::Colour colour);

    static constexpr int height = 15;

private:
    void rebuild();

    std::unique_ptr<juce::Drawable> iconDrawable;
    juce::DrawableComposite normal, over;
    juce::String labelText;
    juce::Colour colour, hoverColour;
    int gap = 0;
    float pointHeight = 17.0f, textY = 0.0f;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
};

} // namespace vexa
