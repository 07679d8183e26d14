/*
 * Shows the playback direction as a small picture and passes clicks on as requests for the next or
 * previous mode. The pictures are built once in the constructor, and paint() picks one by mode and
 * hover. A click does not change the mode here: it goes to SamplerActions, and the picture stays
 * as it is until setMode() is called.
 */
#include "ui/sampleview/SamplePlaybackMode.h"

#include "controller/AppActions.h"
#include "controller/SamplerActions.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/sampleview/PanelMenu.h"

namespace vexa
{

namespace
{
    constexpr juce::uint32 labelColour = Palette::dimGrey;
    constexpr juce::uint32 overColour = Palette::hover;
    // Built during static initialisation, so it holds the untranslated text; TRANS is applied at
    // each use.
    const juce::String helpTitle { "Playback Mode" };

    // An arrow head on a 20 x 10 box, pointing right or left, between x0 and x1.
    void addArrow (juce::Path& path, float x0, float x1, bool right)
    {
        // The shaft is centred on y = 5, level with the tip. The shaft takes its ends in either
        // order, but the tip needs x0 to be the smaller one.
        path.addRectangle (juce::jmin (x0, x1), 4.0f, std::abs (x1 - x0), 2.0f);
        // From 0 to 9 pointing right, the tip is at 9 and the head starts at 5; pointing left, the
        // tip is at 0 and the head ends at 4.
        const auto tip = right ? x1 : x0;
        const auto back = right ? tip - 4.0f : tip + 4.0f;
        path.addTriangle (tip, 5.0f, back, 1.0f, back, 9.0f);
    }

    // Forward, reverse, forward then reverse, reverse then forward.
    juce::Path directionPath (int direction)
    {
        juce::Path path;

        switch (direction)
        {
            case 0:
                addArrow (path, 0.0f, 20.0f, true);
                break;
            case 1:
                addArrow (path, 0.0f, 20.0f, false);
                break;
            // The two-way pictures read from left to right in playing order, with a gap of 2
            // between the arrows.
            case 2:
                addArrow (path, 0.0f, 9.0f, true);
                addArrow (path, 11.0f, 20.0f, false);
                break;
            default:
                addArrow (path, 0.0f, 9.0f, false);
                addArrow (path, 11.0f, 20.0f, true);
                break;
        }

        return path;
    }

    std::unique_ptr<juce::Drawable> picture (const juce::Path& path, juce::Colour colour)
    {
        auto drawable = std::make_unique<juce::DrawablePath>();
        drawable->setPath (path);
        drawable->setFill (colour);
        return drawable;
    }
}

SamplePlaybackMode::SamplePlaybackMode()
{
    // Direction d has its normal picture at d * 2 and its hover picture at d * 2 + 1, so direction
    // 2 uses 4 and 5. paint() relies on this layout.
    for (int d = 0; d < directionCount; ++d)
    {
        pictures[(size_t) (d * 2)] = picture (directionPath (d), juce::Colours::white);
        pictures[(size_t) (d * 2 + 1)] = picture (directionPath (d), juce::Colour (overColour));
    }

    // The last slot holds a plain square, shown for a mode outside the four directions.
    juce::Path square;
    square.addRectangle (4.0f, 4.0f, 24.0f, 24.0f);
    pictures.back() = picture (square, juce::Colours::white);

    setTooltip (TRANS ("Click to cycle through sample playback modes"));
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);

    previousButton.setTooltip (TRANS ("Previous sample playback mode"));
    previousButton.onClick = [this]
    { stepBack(); };
    PanelMenu::bindHoverHelp (*this, previousButton, TRANS (helpTitle), TRANS ("Cycle to previous sample playback mode."));

    nextButton.setTooltip (TRANS ("Next sample playback mode"));
    nextButton.onClick = [this]
    {
        // The actions are looked up on each click, and a click without them does nothing.
        if (actions != nullptr)
            actions->getSamplerActions().nextPlaybackMode();
    };
    PanelMenu::bindHoverHelp (*this, nextButton, TRANS (helpTitle), TRANS ("Cycle to next sample playback mode."));
}

// The value is stored unchecked, since paint() handles any number. Components may only be
// repainted on the message thread, so a call from another thread shows at the next repaint.
void SamplePlaybackMode::setMode (int newMode)
{
    mode.store (newMode);

    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
}

void SamplePlaybackMode::stepBack()
{
    if (actions != nullptr)
        actions->getSamplerActions().previousPlaybackMode();
}

void SamplePlaybackMode::resized()
{
    // The positions are fixed: the component must be at least 101 pixels wide to show the right
    // arrow whole.
    previousButton.setBounds (0, 2, 11, 11);
    nextButton.setBounds (90, 2, 11, 11);
}

void SamplePlaybackMode::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (labelColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawText (TRANS ("Playback:"), juce::Rectangle<float> (12.0f, 0.0f, 88.0f, 12.0f),
                juce::Justification::centredLeft, false);

    // Read once, so that the range check and the index use the same value even if another thread
    // changes the mode in between. The hover test includes the child buttons.
    const auto shown = mode.load();
    const auto index = juce::isPositiveAndBelow (shown, directionCount) ? (size_t) (shown * 2 + (isMouseOver (true) ? 1 : 0))
                                                                        : pictures.size() - 1;
    pictures[index]->drawWithin (g, { 71.0f, 0.0f, 12.0f, 12.0f }, juce::RectanglePlacement::centred, 1.0f);
}

void SamplePlaybackMode::mouseUp (const juce::MouseEvent& e)
{
    // Events passed on from a child are ignored, so a click on an arrow does not also step forward
    // here. On mouse-up JUCE still reports the released button as down.
    if (e.eventComponent == this && e.mods.isLeftButtonDown() && actions != nullptr)
        actions->getSamplerActions().nextPlaybackMode();
}

void SamplePlaybackMode::mouseEnter (const juce::MouseEvent&)
{
    showHelp (TRANS (helpTitle), TRANS ("Playback mode sets the current sample to play forward, reverse, "
                                        "forward-reverse pingpong or reverse-forward pingpong."));
    repaint();
}

void SamplePlaybackMode::mouseExit (const juce::MouseEvent&)
{
    showHelp ({}, {});
    repaint();
}

} // namespace vexa
