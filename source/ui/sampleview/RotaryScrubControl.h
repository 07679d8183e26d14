#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

class AppActions;

// A parameter knob of the selected sample: drawn as a rotary knob with its
// name and value (large style) or as one line "Name: value" (text style).
// Dragged vertically with the left button; a double click opens typed entry
// (on the knob drawing it resets to the default instead). The owner installs
// the display and entry conversions. Message thread.
class RotaryScrubControl : public juce::Slider
{
public:
    RotaryScrubControl();
    ~RotaryScrubControl() override;

    void setLargeStyle (bool large);
    bool isLargeStyle() const noexcept { return largeStyle; }
    void setFillToEnd (bool fill);
    bool isFillToEnd() const noexcept { return fillToEnd; }
    // A bipolar arc starts at this angle (degrees, 0 to 270).
    void setBipolar (double centreAngleDegrees);
    bool isBipolar() const noexcept { return bipolar; }
    void setHelpText (const juce::String& title, const juce::String& text);
    const juce::String& getHelpTitle() const noexcept { return helpTitle; }
    const juce::String& getHelpText() const noexcept { return helpText; }

    juce::Colour nameColour { defaultNameColour };
    juce::Colour disabledValueColour { defaultDisabledValueColour };

    // Typed entry.
    void openEditor();
    // Return or loss of focus: applies the typed value. Text that gives no
    // number at all (NaN: e.g. a fade typed while the sample has no length)
    // is refused and the value stays as it was.
    void commitEditor();
    // Escape: back to the value the entry started from.
    void cancelEditor();
    bool isEditing() const noexcept { return editing; }
    juce::TextEditor& getEditor() noexcept { return editor; }

    // The value arc as drawn, in degrees from the track's start (0 to 270).
    juce::Range<double> getValueArc() const;
    // The displayed value: the slider value through displayTransform.
    double getDisplayedValue() const;
    // The name text's width in the control's font (the text style's label).
    int getNameWidth() const;
    // The text style's font for the current value: the control's font, made
    // smaller (to a floor) when "Name: value" would not fit the width.
    juce::Font getTextStyleFont();

    std::function<double (double)> displayTransform;
    double negativeRange = 0.0;
    double positiveRange = 0.0;
    std::function<double (const juce::String&)> textToValue;
    std::function<juce::String (double)> editText;
    std::function<void()> interactionEnded;
    AppActions* actions = nullptr;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    static constexpr juce::uint32 defaultNameColour = Palette::grey99, defaultDisabledValueColour = Palette::dimGrey,
                                  trackColour = Palette::lighter, accentColour = Palette::accent, valueColour = Palette::white;
    static constexpr float centreX = 26.0f, centreY = 29.5f, arcRadius = 16.0f, arcThickness = 8.0f, dotDistance = 24.0f,
                           dotSize = 4.0f;
    static constexpr double sweepDegrees = 270.0;
    // Clicks left of this on the knob drawing reset the value.
    static constexpr int knobWidth = 53;

private:
    void placeEditor();
    void drawLarge (juce::Graphics&);
    void drawText (juce::Graphics&);
    void writeHelp (const juce::String& title, const juce::String& text);
    juce::Font font() const;

    bool fillToEnd = false;
    bool largeStyle = false;
    bool bipolar = false;
    double centreAngle = 0.0;
    juce::String helpTitle, helpText;
    bool editing = false;
    juce::TextEditor editor;
    double valueAtEditStart = 0.0;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryScrubControl)
};

} // namespace vexa
