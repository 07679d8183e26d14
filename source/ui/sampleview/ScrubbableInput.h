#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

#include <functional>

namespace vexa
{

// A numeric field shown as underlined text: dragging up or down changes the
// value (one unit per 25 pixels, Shift hands out whole numbers), the wheel
// steps it, Alt+click resets it and a double click opens typed entry. It
// holds no value of its own: the owner installs the callables and the
// limits before init(). Message thread.
class ScrubbableInput : public ActionComponent,
                        public juce::Timer,
                        public juce::SettableTooltipClient
{
public:
    ScrubbableInput();
    ~ScrubbableInput() override;

    void init() override;

    void setHelpText (const juce::String& title, const juce::String& text);
    // Reads the owner's value again, fits the control to its text, repaints.
    void refresh();
    // Ends typed entry without committing.
    void hideEditor();
    bool isEditing() const noexcept { return editing; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::String getText() const;

    // Typed text as a number: text that does not start with one reads as 0;
    // an overflow keeps its sign, so clamping gives the nearer limit.
    static float parseTypedValue (const juce::String& text);

    std::function<float()> getValue;
    std::function<void (float)> valueChanged;
    std::function<juce::String (float)> valueToText;
    std::function<void()> editFinished;

    float wheelStep = 1.0f;
    float maximum = 1.0f;
    float minimum = 0.0f;
    float defaultValue = 0.0f;
    bool resetToDefaultEnabled = false;
    juce::Colour textColour { Palette::white };
    juce::Colour highlightColour { Palette::hover };
    juce::Colour disabledColour { Palette::grey99 };

    static constexpr float pixelsPerUnit = 25.0f;
    static constexpr int height = 15;
    static constexpr int dragRepaintMs = 50;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void timerCallback() override;

private:
    void fitToText();
    void commitTypedValue();
    float clamp (float value) const;

    juce::TextEditor editor;
    bool editing = false;
    bool highlighted = false;
    float lastMouseY = 0.0f;
    float workingValue = 0.0f;
    juce::String helpTitle, helpText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrubbableInput)
};

} // namespace vexa
