/*
 * Draws the AND/OR switch and turns a click on either arrow or on the word into a toggle request
 * to the search actions. The mode is read from the search filter, so a click does not relabel
 * anything here; the new word appears when the filter broadcasts its change. init needs the
 * controller, because it fetches the filter from the model and subscribes to it. The library's
 * sources decide whether the children are enabled, which is worked out in init and whenever this
 * component's own enablement changes.
 */
#include "ui/browser/SearchModeControl.h"

#include "controller/AppActions.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"

namespace vexa
{
namespace
{
    const char* const tooltip = "Changes filtering behavior when searching multiple tags";
    const char* const helpTitle = "Search Mode";
    const char* const helpText = "Sets how sample list filters with multiple tags. \"OR\" shows samples with any of the "
                                 "selected tags, \"AND\" only shows samples with all the selected tags.";
    constexpr juce::uint32 arrowColour = Palette::dimGrey, hoverColour = Palette::hover;
    constexpr int leftEdge = 11, rightEdge = 63;
} // namespace

SearchModeControl::SearchModeControl()
    : previousArrow ("previous mode", 0.5f, juce::Colour (arrowColour), juce::Colour (hoverColour)),
      nextArrow ("next mode", 0.0f, juce::Colour (arrowColour), juce::Colour (hoverColour)),
      tagIcon (Icons::create ("tags_icn", juce::Colours::white))
{
    modeLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    modeLabel.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.5f));
    modeLabel.setJustificationType (juce::Justification::centredRight);
    modeLabel.setBorderSize ({});
    // The label covers the middle of the control and would keep its mouse events to itself;
    // listening to it brings them to the handlers below.
    modeLabel.addMouseListener (this, false);

    for (auto* arrow : { &previousArrow, &nextArrow })
    {
        arrow->setTooltip (TRANS (tooltip));
        // With only two modes, previous and next are the same flip.
        arrow->onClick = [this]
        {
            if (actions != nullptr)
                actions->getSearchActions().toggleSearchMode();
        };
        arrow->onStateChange = [this, arrow]
        {
            if (arrow->getState() == juce::Button::buttonOver)
                showModeHelp();
            else if (arrow->getState() == juce::Button::buttonNormal)
                showHelp ({}, {});
        };
        addAndMakeVisible (*arrow);
    }
    modeLabel.setTooltip (TRANS (tooltip));
    addAndMakeVisible (modeLabel);
    setSize (width, height);
}

SearchModeControl::~SearchModeControl()
{
    if (searchFilter != nullptr)
        searchFilter->removeChangeListener (this);
    modeLabel.removeMouseListener (this);
}

void SearchModeControl::init()
{
    searchFilter = actions->getModel().getSearchFilterState();
    if (searchFilter != nullptr)
        searchFilter->addChangeListener (this);
    // Called by hand so that the current mode shows before any change arrives. The argument is not
    // read, so a null filter does no harm and gives "OR".
    changeListenerCallback (searchFilter);
    updateEnablement();
}

void SearchModeControl::paint (juce::Graphics& g)
{
    if (tagIcon != nullptr)
        tagIcon->drawWithin (g, { 14.0f, 0.0f, 14.0f, 14.0f }, juce::RectanglePlacement::stretchToFit, iconAlpha);
}

void SearchModeControl::resized()
{
    previousArrow.setBounds (0, 3, 11, 11);
    nextArrow.setBounds (rightEdge, 3, 11, 11);
    // The word is set here because the label's width depends on it: "AND" spans 23 to 63, right up
    // to the next arrow, while "OR" ends at 59. The constructor's setSize already gets here before
    // there is a filter, hence the null check.
    const auto narrow = searchFilter != nullptr && searchFilter->searchMode.get();
    modeLabel.setText (TRANS (narrow ? "AND" : "OR"), juce::dontSendNotification);
    modeLabel.setBounds (23, 1, narrow ? 40 : 36, 14);
}

void SearchModeControl::changeListenerCallback (juce::ChangeBroadcaster*)
{
    resized();
    repaint();
}

bool SearchModeControl::isBetweenArrows (const juce::MouseEvent& e) const
{
    // Measured on the switch, so a press on the word itself counts.
    const auto x = e.getEventRelativeTo (const_cast<SearchModeControl*> (this)).x;
    // Both ends are excluded, so 12 to 62 count. A press at x 5 in the label becomes 28 here, as
    // the label starts at 23.
    return x > leftEdge && x < rightEdge;
}

void SearchModeControl::showModeHelp()
{
    showHelp (helpTitle, helpText);
}

void SearchModeControl::mouseEnter (const juce::MouseEvent& e)
{
    if (! isBetweenArrows (e))
        return;
    showModeHelp();
    if (isEnabled())
        modeLabel.setColour (juce::Label::textColourId, juce::Colour (hoverColour));
}

void SearchModeControl::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
    if (isEnabled())
        modeLabel.setColour (juce::Label::textColourId, juce::Colours::white);
}

void SearchModeControl::mouseUp (const juce::MouseEvent& e)
{
    // On a mouse-up the modifiers still hold the button that was just released.
    if (! e.mods.isLeftButtonDown() || ! isEnabled() || actions == nullptr)
        return;
    // An arrow toggles through its own onClick; toggling again for the same click would flip the
    // mode straight back.
    if (e.eventComponent == &previousArrow || e.eventComponent == &nextArrow || ! isBetweenArrows (e))
        return;
    actions->getSearchActions().toggleSearchMode();
}

void SearchModeControl::enablementChanged()
{
    updateEnablement();
}

// Changes the enablement of the children only, so it does not come back here through
// enablementChanged.
void SearchModeControl::updateEnablement()
{
    const auto anySource = ! library->getSources().empty();
    for (juce::Component* c : { (juce::Component*) &modeLabel, (juce::Component*) &previousArrow, (juce::Component*) &nextArrow })
        c->setEnabled (anySource);
    modeLabel.setAlpha (anySource ? 1.0f : 0.4f);
    iconAlpha = isEnabled() && anySource ? 1.0f : 0.5f;
    repaint();
}

} // namespace vexa
