#pragma once

#include "controller/UpdateOffer.h"
#include "ui/kit/CancelButton.h"
#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vexa
{

// The update dialog's content: the offered version, the first lines of its
// release notes, links to all the notes and to the download page, the
// automatic-check switch and Cancel. It sizes itself. Message thread.
class UpdateContent : public juce::Component
{
public:
    explicit UpdateContent (UpdateOffer offer);

    juce::Label& getTitle() noexcept { return title; }
    juce::HyperlinkButton& getDownloadLink() noexcept { return downloadLink; }
    juce::HyperlinkButton& getReleaseNotesLink() noexcept { return releaseNotesLink; }
    juce::ToggleButton& getAutoCheckToggle() noexcept { return autoCheckToggle; }
    CancelButton& getCancelButton() noexcept { return cancelButton; }
    int getNumNoteLines() const noexcept { return static_cast<int> (noteLines.size()); }
    juce::Label& getNoteLine (int index) { return *noteLines[static_cast<size_t> (index)]; }

    static constexpr juce::uint32 textColour = Palette::grey99;
    static constexpr int maxNotesY = 120;

private:
    // Links go through the product's own opener, never straight to the desktop.
    class Link : public LeftClickOnly<juce::HyperlinkButton>
    {
    public:
        using LeftClickOnly<juce::HyperlinkButton>::LeftClickOnly;
        std::function<void()> onOpen;
        juce::String address;

    private:
        void clicked() override;
    };

    juce::Font font (float pointHeight) const;

    juce::Label title;
    Link downloadLink, releaseNotesLink;
    LeftClickOnly<juce::ToggleButton> autoCheckToggle;
    CancelButton cancelButton;
    UpdateOffer offer;
    std::vector<std::unique_ptr<juce::Label>> noteLines;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateContent)
};

} // namespace vexa
