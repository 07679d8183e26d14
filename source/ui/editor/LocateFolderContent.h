#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/editor/LocateLibraryButtons.h"
#include "ui/kit/Palette.h"

namespace vexa
{

class AppActions;

// What the two missing-folder dialogs share: the message above, the button
// row below it at the right, the box sized to the message. Message thread.
class LocateFolderContent : public juce::Component
{
public:
    // Shows the message and sizes the content to it; may be called again while shown.
    void setMessage (const juce::String& message);

    juce::Label& getMessageLabel() noexcept { return messageLabel; }
    LocateLibraryButtons& getButtons() noexcept { return buttons; }

    static constexpr int contentWidth = 500;
    static constexpr int messageWidth = 480;
    static constexpr juce::uint32 messageColour = Palette::grey99;

protected:
    LocateFolderContent (AppActions* controller, bool withRemove);

    // Hides the editor's box, as every button but a refused Locate does.
    void hideOverlay();

private:
    juce::Label messageLabel;
    LocateLibraryButtons buttons;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    AppActions* actions;
};

} // namespace vexa
