/*
 * Builds a fixed-width dialog page from an UpdateOffer, stacking its parts downwards with a
 * running y. Note lines come first, a link to the full notes follows if the space runs out, and
 * the download link, switch and Cancel hang at fixed distances below. The offer's callbacks are
 * called only when set, so an offer may leave them out.
 */
#include "ui/online/UpdateContent.h"

#include "online/WebPageOpener.h"

#include <cmath>

namespace vexa
{

// Replaces the hyperlink button's own handling, which would launch the button's URL. The address
// member is what gets opened, so it must be set before the link can be clicked; onOpen runs after
// the opener returns.
void UpdateContent::Link::clicked()
{
    WebPageOpener::open (address);
    if (onOpen != nullptr)
        onOpen();
}

juce::Font UpdateContent::font (float pointHeight) const
{
    return fonts->withPointHeight (EmbeddedFonts::signikaRegular, pointHeight);
}

UpdateContent::UpdateContent (UpdateOffer offerToUse)
    : offer (std::move (offerToUse))
{
    title.setColour (juce::Label::textColourId, juce::Colour (textColour));
    title.setFont (font (15.0f));
    // The version is put in after translation, so the lookup key stays constant and a translation
    // must keep the x.xx.xx mark.
    title.setText (TRANS ("Version x.xx.xx is available for download.").replace ("x.xx.xx", offer.versionText),
                   juce::dontSendNotification);
    title.setBounds (0, 0, 500, 30);
    addAndMakeVisible (title);

    int y = 20;
    auto full = false;
    for (const auto& piece : juce::StringArray::fromTokens (offer.releaseNotes, "\n", {}))
    {
        // A Windows line end leaves its carriage return behind.
        const auto line = piece.trimCharactersAtEnd ("\r");
        if (line.isEmpty())
            continue;

        auto label = std::make_unique<juce::Label>();
        label->setText (line, juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, juce::Colour (textColour));
        label->setFont (font (15.0f));
        label->setBounds (20, y, 460, 30);
        label->setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (*label);
        noteLines.push_back (std::move (label));

        y += 20;
        // Lines sit at 20, 40 and so on to 120, so the sixth moves y to 140 and ends the list.
        // Blank lines take up no room.
        if (y > maxNotesY)
        {
            full = true;
            break;
        }
    }

    releaseNotesLink.setButtonText (TRANS ("See all release notes in browser..."));
    releaseNotesLink.address = offer.allReleaseNotesAddress;
    if (full)
    {
        // At the size given: resized to the button's height the text was cut.
        releaseNotesLink.setFont (font (15.0f), false, juce::Justification::centredLeft);
        releaseNotesLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (textColour));
        releaseNotesLink.setBounds (20, y, 460, 30);
        addAndMakeVisible (releaseNotesLink);
        y += 20;
    }

    const auto linkFont = font (20.0f);
    downloadLink.setButtonText (TRANS ("Download Update"));
    downloadLink.setFont (linkFont, false, juce::Justification::centred);
    downloadLink.setColour (juce::HyperlinkButton::textColourId, juce::Colours::white);
    // Measured in the translated text, so a longer wording widens the link around x = 260.
    const auto w = static_cast<int> (std::ceil (linkFont.getStringWidthFloat (downloadLink.getButtonText()))) + 10;
    downloadLink.setBounds (260 - w / 2, y + 20, w, 40);
    downloadLink.address = offer.downloadAddress;
    downloadLink.onOpen = [this]
    {
        if (offer.downloadOpened != nullptr)
            offer.downloadOpened();
    };
    addAndMakeVisible (downloadLink);

    autoCheckToggle.setButtonText (TRANS ("Automatically check for updates"));
    autoCheckToggle.setBounds (2, y + 81, 200, 16);
    autoCheckToggle.setToggleState (offer.isAutoCheckOn != nullptr && offer.isAutoCheckOn(), juce::dontSendNotification);
    autoCheckToggle.onClick = [this]
    {
        if (offer.toggleAutoCheck != nullptr)
            offer.toggleAutoCheck();
        // The stored value decides, not the click.
        autoCheckToggle.setToggleState (offer.isAutoCheckOn != nullptr && offer.isAutoCheckOn(),
                                        juce::dontSendNotification);
    };
    addAndMakeVisible (autoCheckToggle);

    cancelButton.setTopLeftPosition (514 - cancelButton.getWidth(), y + 85);
    cancelButton.onClick = [this]
    {
        if (offer.cancel != nullptr)
            offer.cancel();
    };
    addAndMakeVisible (cancelButton);

    // Two note lines leave y at 60 and give a height of 176; a full list with its link gives 160
    // and 276.
    setSize (540, y + 116);
}

} // namespace vexa
