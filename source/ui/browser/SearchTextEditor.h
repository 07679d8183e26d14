#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

class AppActions;

// The saved-search dropdown's name field: a text editor that says what it is
// for in the context help while the mouse is over it. Message thread.
class SearchTextEditor : public juce::TextEditor
{
public:
    // Empty until the dropdown hands over its controller; no help is written without one.
    AppActions* actions = nullptr;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void setHelp (const juce::String& title, const juce::String& text);
};

} // namespace vexa
