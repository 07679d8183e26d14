/*
 * Draws a heart with an optional count beside it and forwards clicks on the heart to the callback
 * set by the owner. New data comes in through setState, which stores the number, recolours and
 * ticks the heart, swaps its help texts and asks for a repaint; paint then reads the stored
 * number. The click handler leaves that number as it is, so the owner has to call setState again
 * once a click has had its effect.
 */
#include "ui/sampleview/MultiselectFavouriteButton.h"

#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    const juce::Rectangle<int> heartArea { 0, 0, 16, 14 };
    constexpr float countHeight = 10.5f, countX = 15.0f, countBaseline = 16.0f;

    struct Texts
    {
        const char* tooltip;
        const char* helpTitle;
        const char* helpText;
    };

    Texts textsFor (int state)
    {
        if (state == 0)
            return { "Mark samples as favorite", "Favorite All Samples", "Click to favorite all the selected samples." };
        if (state < 0)
            return { "Remove samples from favorites", "Unfavorite All Samples", "Click to unfavorite all the selected samples." };
        return { "Remove samples from favorites", "(Un)Favorite All Samples",
                 "Click to remove all the selected samples from favorites. Ctrl/CMD Click to make all selected samples favorites." };
    }
} // namespace

MultiselectFavouriteButton::MultiselectFavouriteButton()
{
    setName ("MultiselectFavouriteButton");
}

void MultiselectFavouriteButton::init()
{
    heart.actions = actions;
    heart.setButtonStyle (juce::DrawableButton::ImageFitted);
    heart.setImageColourIds (VexaLookAndFeel::multiSelectIconColourId, VexaLookAndFeel::multiSelectIconOverColourId,
                             VexaLookAndFeel::multiSelectIconOnColourId, VexaLookAndFeel::multiSelectIconOnOverColourId);
    // The callback is looked up at each click, so the owner may set or replace it after init;
    // while it is empty a click does nothing.
    heart.onClick = [this]
    {
        if (onClick != nullptr)
            onClick();
    };
    applyHelp();
    addAndMakeVisible (heart);
}

juce::String MultiselectFavouriteButton::countText (int n)
{
    return n < countLimit ? juce::String (n) : TRANS ("1k+");
}

void MultiselectFavouriteButton::setState (int n)
{
    state = n;
    // With only some favourites the heart stays unticked, so its unticked colours take the ids of
    // the ticked ones. That sets n = 3 apart from n = 0, where the same untoggled heart has the
    // plain colours.
    if (n > 0)
        heart.setImageColourIds (VexaLookAndFeel::multiSelectIconOnColourId, VexaLookAndFeel::multiSelectIconOnOverColourId,
                                 VexaLookAndFeel::multiSelectIconOnColourId, VexaLookAndFeel::multiSelectIconOnOverColourId);
    else
        heart.setImageColourIds (VexaLookAndFeel::multiSelectIconColourId, VexaLookAndFeel::multiSelectIconOverColourId,
                                 VexaLookAndFeel::multiSelectIconOnColourId, VexaLookAndFeel::multiSelectIconOnOverColourId);
    // No notification is sent: this shows a state that was passed in and must not pass for a
    // click.
    heart.setToggleState (n == allFavourites, juce::dontSendNotification);
    applyHelp();
    repaint();
}

void MultiselectFavouriteButton::applyHelp()
{
    const auto texts = textsFor (state);
    heart.setTooltip (TRANS (texts.tooltip));
    heart.helpTitleText = texts.helpTitle;
    heart.helpBodyText = texts.helpText;
}

void MultiselectFavouriteButton::mouseEnter (const juce::MouseEvent&)
{
    const auto texts = textsFor (state);
    showHelp (TRANS (texts.helpTitle), TRANS (texts.helpText));
}

void MultiselectFavouriteButton::resized()
{
    heart.setBounds (heartArea);
}

void MultiselectFavouriteButton::paint (juce::Graphics& g)
{
    if (state == 0)
        return;
    g.setColour (findColour (VexaLookAndFeel::multiSelectIconColourId));
    g.setFont ((*fonts)[EmbeddedFonts::signikaBold].withHeight (countHeight));
    // For allFavourites (-1) the ticked heart says enough, so no number is drawn.
    if (state > 0)
        g.drawSingleLineText (countText (state), (int) countX, (int) countBaseline);
}

} // namespace vexa
