/*
 * Paints the result count in the table's header, for example "(950/12.3k files shown)". init
 * subscribes to the sample list and takes the first numbers from it. After that each change
 * callback copies the shown and total counts into this component, and paint formats whatever was
 * copied last.
 */
#include "ui/browser/TotalSamples.h"

#include "controller/AppActions.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

TotalSamples::TotalSamples()
{
}

TotalSamples::~TotalSamples()
{
    // Still null when init never ran, and then there is nothing to unsubscribe from.
    if (sampleList != nullptr)
        sampleList->removeChangeListener (this);
}

void TotalSamples::init()
{
    setInterceptsMouseClicks (false, false);
    sampleList = &actions->getSampleList();
    sampleList->addChangeListener (this);
    setCounts (sampleList->getTotalSize(), library->getTotalFileCount());
}

juce::String TotalSamples::count (int n)
{
    // Both limits are inclusive: 1000 stays "1000", 1001 gives "1.00k", 10000 gives "10.00k" and
    // 12345 gives "12.3k".
    if (n <= 1000)
        return juce::String (n);
    if (n <= 10000)
        return juce::String (n / 1000.0, 2) + "k";
    return juce::String (n / 1000.0, 1) + "k";
}

juce::String TotalSamples::textFor (int shownCount, int totalCount, int width)
{
    return "(" + count (shownCount) + "/" + count (totalCount) + " files" + (width <= narrowWidth ? ")" : " shown)");
}

juce::String TotalSamples::getText() const
{
    return textFor (shown, total, getWidth());
}

void TotalSamples::paint (juce::Graphics& g)
{
    g.setColour (total > 0 ? juce::Colour (colour) : findColour (VexaLookAndFeel::listBackgroundColourId));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 10.0f));
    g.drawFittedText (getText(), getLocalBounds(), juce::Justification::bottomLeft, 1);
}

void TotalSamples::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == sampleList)
        setCounts (sampleList->getTotalSize(), library->getTotalFileCount());
}

} // namespace vexa
