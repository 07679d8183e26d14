#include "ui/editor/ContextHelpPage.h"

namespace vexa
{

ContextHelpPage::ContextHelpPage()
{
    setName ("ContextHelpPage");
}

void ContextHelpPage::init()
{
    // The window runs this each time it opens: adding again only re-adds.
    addAndInitialise (contextHelp);
    resized();
}

void ContextHelpPage::resized()
{
    const auto top = juce::jmin (getHeight(), headerHeight);
    contextHelp.setBounds (0, top, getWidth(), juce::jmin (getHeight() - top, contextHelpHeight));
}

} // namespace vexa
