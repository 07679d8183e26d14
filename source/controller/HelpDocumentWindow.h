#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

// The floating help window: a desktop window with only a close button that
// shows the editor's help page. Message thread.
class HelpDocumentWindow : public juce::DocumentWindow
{
public:
    explicit HelpDocumentWindow (std::function<void()> onCloseButton);

    void closeButtonPressed() override;

    static constexpr const char* title = "Vexa Tonalith - Help";
    static constexpr juce::uint32 background = 0xff0a0a0a;

private:
    std::function<void()> onClose;
};

} // namespace vexa
