/*
 * Lays out the help box and draws its heading, title and bottom band, while the child view handles
 * the description. The title follows the layout state through a listened Value, so a new title
 * repaints just its own strip.
 */
#include "ui/kit/QuickHelpWrapper.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"

namespace vexa
{

QuickHelpWrapper::QuickHelpWrapper()
{
    setName ("QuickHelpWrapper");
}

QuickHelpWrapper::~QuickHelpWrapper()
{
    title.removeListener (this);
}

void QuickHelpWrapper::init()
{
    addAndInitialise (view);
    // Starts at y = 61, where the title area ends (41 + 20), and is set before the null check so
    // that it holds without actions too.
    view.setBounds (33, 61, 356, 57);
    if (actions == nullptr)
        return;
    layoutState = actions->getModel().getLayoutState();
    title.referTo (layoutState->helpParameter.getPropertyAsValue());
    title.addListener (this);
    // Sent once everything is connected, so listeners pick up the current state.
    layoutState->sendChangeMessage();
}

void QuickHelpWrapper::valueChanged (juce::Value&)
{
    repaint (titleArea());
}

void QuickHelpWrapper::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (headingColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 13.0f));
    g.drawText (juce::translate ("CONTEXT SPECIFIC HELP"), juce::Rectangle<int> (21, 17, 400, 20),
                juce::Justification::topLeft, true);

    if (layoutState != nullptr)
    {
        g.setColour (juce::Colours::white);
        g.setFont ((*fonts)[EmbeddedFonts::signikaBold13]);
        g.drawText (layoutState->helpParameter.get(), titleArea(),
                    juce::Justification::topLeft, true);
    }

    g.setColour (juce::Colour (bandColour));
    g.fillRect (0, getHeight() - 4, getWidth(), 4);
}

} // namespace vexa
