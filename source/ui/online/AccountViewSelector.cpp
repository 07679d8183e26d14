/*
 * Shows one of two pages, login or account, according to the store's login state. init() sets up
 * both pages, registers with the account and finds the layout; from then on applyLoginState() runs
 * on each account change and swaps the pages and the table column together. Both pages live as
 * long as the selector, so a login only changes which is visible.
 */
#include "ui/online/AccountViewSelector.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

AccountViewSelector::AccountViewSelector()
{
    setName ("Account View Selector");
}

AccountViewSelector::~AccountViewSelector()
{
    if (listening)
        store->getAccount().removeChangeListener (this);
}

void AccountViewSelector::init()
{
    addAndInitialise (loginView);
    addAndInitialise (accountPanel);
    store->getAccount().addChangeListener (this);
    listening = true;
    if (actions != nullptr)
        layout = actions->getModel().getLayoutState();
    // Comes last, as it needs the layout for the column and a login may already hold.
    applyLoginState();
}

void AccountViewSelector::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyLoginState();
}

void AccountViewSelector::applyLoginState()
{
    const auto loggedIn = store->getAccount().isLoggedIn();
    loginView.setVisible (! loggedIn);
    accountPanel.setVisible (loggedIn);

    // Only the one bit is touched, so the user's other columns stay: 0x003 becomes 0x803 at login
    // and 0x003 again at logout.
    if (layout != nullptr)
    {
        const auto columns = layout->visibleColumns.get();
        if (loggedIn)
            layout->visibleColumns = columns | downloadStatusColumnBit;
        else if ((columns & downloadStatusColumnBit) != 0)
            layout->visibleColumns = columns & ~downloadStatusColumnBit;
    }
    repaint();
}

int AccountViewSelector::headerHeight() const
{
    return juce::jmin (getHeight(), layout != nullptr ? layout->selectorBarHeight : 38);
}

void AccountViewSelector::resized()
{
    // The account page gets the full height because it places its download folder button inside
    // the header band; the login page starts below it.
    accountPanel.setBounds (getLocalBounds());
    loginView.setBounds (getLocalBounds().withTrimmedTop (headerHeight()));
}

void AccountViewSelector::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::dark));
    g.fillRect (2, headerHeight() - 4, 303, 4);

    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayBold, 15.0f).withExtraKerningFactor (0.03f));
    g.setColour (findColour (VexaLookAndFeel::panelHeaderTextColourId, true));
    if (store->getAccount().isLoggedIn())
        g.drawText ("VEXA ACCOUNT", 10, 10, 150, 15, juce::Justification::topLeft, true);
    else
        g.drawText ("VEXA LOGIN", 10, 10, 100, 15, juce::Justification::topLeft, true);
}

} // namespace vexa
