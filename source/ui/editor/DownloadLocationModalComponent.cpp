/*
 * Shows the current download folder with a button to choose another, and an error line after a
 * refused choice. The choosing is left to onChoose, whose result decides whether the error is
 * painted.
 */
#include "ui/editor/DownloadLocationModalComponent.h"

#include "state/SettingsState.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// Defined here because the header only forward-declares SettingsState, whose full type the shared
// pointer needs.
DownloadLocationModalComponent::DownloadLocationModalComponent() = default;
DownloadLocationModalComponent::~DownloadLocationModalComponent() = default;

void DownloadLocationModalComponent::init()
{
    addAndMakeVisible (chooseButton);
    chooseButton.onClick = [this]
    {
        // The chooser may outlive this dialog, so members are touched only if the component still
        // exists.
        juce::Component::SafePointer<DownloadLocationModalComponent> self (this);
        // Without a callback the choice counts as not refused, which clears the error.
        const auto refused = onChoose ? onChoose() : false;
        if (self == nullptr)
            return;
        locationInvalid = refused;
        repaint();
    };
    setBounds (getX(), getY(), 510, 195);
}

void DownloadLocationModalComponent::resized()
{
    chooseButton.setBounds (getWidth() / 2 - 50, 95, 100, 25);
}

void DownloadLocationModalComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::grey99));
    // Read from the settings at each paint, so the repaint after a choice is enough to show a new
    // folder.
    g.drawText (settings->contentDownloadPath.get(), juce::Rectangle<int> (0, 70, getWidth(), 20), juce::Justification::centred, true);

    if (locationInvalid)
    {
        g.setColour (juce::Colour (Palette::error));
        g.drawText ("The Download location can not be inside an existing library folder.", juce::Rectangle<int> (0, 130, getWidth(), 20),
                    juce::Justification::centred, true);
    }
}

} // namespace vexa
