/*
 * Splits the side panel into a toolbar strip and the page area, and follows the layout's
 * leftPanelOpen through change messages. init() adds both children before it subscribes and
 * requests the first message, which brings the page area to its stored state.
 */
#include "ui/sidepanel/LeftPanelView.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

LeftPanelView::LeftPanelView() = default;

LeftPanelView::~LeftPanelView()
{
    if (layout != nullptr)
        layout->removeChangeListener (this);
}

void LeftPanelView::init()
{
    setName ("Left Panel View");
    addAndInitialise (content);
    addAndInitialise (toolbar);
    // A click on the panel's own background leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    if (actions == nullptr)
        return;
    layout = actions->getModel().getLayoutState();
    layout->addChangeListener (this);
    layout->sendChangeMessage();
}

void LeftPanelView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    content.setVisible (layout->leftPanelOpen.get());
    resized();
}

void LeftPanelView::resized()
{
    // At width 300 the toolbar takes 51 and the content 249; at width 40 the toolbar takes all 40
    // and the content gets 0, not a negative width.
    const auto strip = juce::jmin (getWidth(), toolbarWidth);
    toolbar.setBounds (0, 0, strip, getHeight());
    content.setBounds (strip, 0, getWidth() - strip, getHeight());
}

void LeftPanelView::paint (juce::Graphics& g)
{
    g.fillAll (findColour (VexaLookAndFeel::leftPanelBackgroundColourId));
}

} // namespace vexa
