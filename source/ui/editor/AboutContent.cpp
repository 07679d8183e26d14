/*
 * Builds the About box: a version line, credits that scroll upwards in a clipped window, and an OK
 * button that runs the caller's close function. The text is fixed first, since the plug-in format
 * decides which trademark line is appended, and then handed to the scroller. From then on a timer
 * moves one tall child component past the scroller's window, so no text is laid out again while it
 * runs.
 */
#include "ui/editor/AboutContent.h"

#include "ui/kit/Icons.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa
{
namespace
{
    const char* const credits =
        "Vexa Tonalith is made by Vexa Audio.\n"
        "\n"
        "Time stretching by the Rubber Band Library,\n"
        "Copyright 2007-2022 Particular Programs Ltd\n"
        "and Chris Cannam, under the GNU General Public\n"
        "License, version 2 or later.\n"
        "\n"
        "Built with JUCE,\n"
        "Copyright 2015-2023 Raw Material Software Ltd,\n"
        "under the GNU General Public License, version 3.\n"
        "\n"
        "JSON for Modern C++,\n"
        "Copyright 2013-2022 Niels Lohmann,\n"
        "under the MIT License.";

    const char* const vst2Credit = "VST PlugIn Technology by Steinberg Media Technologies.";
    const char* const vst3Credit = "VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe "
                                   "and other countries.";
} // namespace

AboutScroller::AboutScroller (const juce::String& text)
    : logo (Icons::create ("vexa_logo", juce::Colours::white))
{
    setName ("AboutScroller");
    // Far taller than the window that shows it; the scroller clips this child, so moving it is all
    // the scrolling needs.
    inner.setSize (330, 750);
    if (logo != nullptr)
    {
        logo->setTransformToFit ({ 86.0f, 0.0f, 168.0f, 54.0f }, juce::RectanglePlacement::centred);
        inner.addAndMakeVisible (*logo);
    }
    creditsLabel.setText (text, juce::dontSendNotification);
    creditsLabel.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 12.0f));
    creditsLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    creditsLabel.setJustificationType (juce::Justification::centredTop);
    // Starts at 54, right under the 54 px high logo, and is 290 wide like the scroller itself (330
    // - 40).
    creditsLabel.setBounds (0, 54, 290, 500);
    inner.addAndMakeVisible (creditsLabel);
    addAndMakeVisible (inner);
    // Places the text at once, at y = 125 - 1 = 124, instead of leaving it at 0 until the first
    // tick.
    timerCallback();
    startTimer (tickMs);
}

// One pixel per tick: y runs from 124 down to 125 - 300 = -175. The tick after that only resets
// the position, and the next one moves the text back to 124, so a round takes 301 ticks of 90 ms,
// about 27 seconds.
void AboutScroller::timerCallback()
{
    if (position < loopLength)
    {
        position += 1.0f;
        inner.setTopLeftPosition (0, startY - (int) position);
        repaint();
    }
    else
    {
        position = 0.0f;
    }
}

// Formats other than VST and VST3 get the common credits alone.
juce::String AboutContent::creditsFor (int wrapperType)
{
    juce::String text (credits);
    if (wrapperType == juce::AudioProcessor::wrapperType_VST)
        text << "\n\n"
             << vst2Credit;
    else if (wrapperType == juce::AudioProcessor::wrapperType_VST3)
        text << "\n\n"
             << vst3Credit;
    return text;
}

AboutContent::AboutContent (juce::Component* modalBox, std::function<void()> close, int wrapperType)
    : scroller (creditsFor (wrapperType)),
      modals (modalBox)
{
    setName ("AboutContent");
    setSize (width, height);

    versionLabel.setText (version, juce::dontSendNotification);
    versionLabel.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 11.0f));
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    const auto labelHeight = juce::jmin (height, 15);
    versionLabel.setBounds (0, 0, width, labelHeight);
    addAndMakeVisible (versionLabel);

    // With a label 15 high this gives y = 35 and a height of 180 - 15 - 40 = 125, equal to startY,
    // so the text enters from just below the lower edge. Change the two together.
    scroller.setBounds (20, labelHeight + 20, width - 40, height - labelHeight - 40);
    addAndMakeVisible (scroller);

    // Keeps the right edge at 320 whatever the button's own width, 10 px inside the box.
    okButton.setTopLeftPosition (320 - okButton.getWidth(), 165);
    okButton.onClick = [close]
    {
        if (close != nullptr)
            close();
    };
    addAndMakeVisible (okButton);
}

} // namespace vexa
