/*
 * Shows whether the account is logged in, with an icon, the user name when it fits, and a link to
 * log in or out. init() adds the children and subscribes to the account; each change message then
 * runs applyLoginState(), which copies the account's state into loggedIn and username. Layout,
 * painting and help text read those copies, not the account.
 */
#include "ui/online/AccountIndicator.h"

#include "ui/kit/Icons.h"

namespace vexa
{

namespace
{
    IconDescription describeIcon()
    {
        IconDescription d;
        d.name = "User Account";
        d.tooltip = "Logged out";
        d.switches = IconDescription::toggleImages;
        const auto black = juce::Colours::black.getARGB();
        const std::pair<IconDescription::Image, juce::uint32> images[] = {
            { IconDescription::normal, AccountIndicator::offColour },
            { IconDescription::over, AccountIndicator::offOverColour },
            { IconDescription::on, AccountIndicator::onColour },
            { IconDescription::overOn, AccountIndicator::onOverColour }
        };
        // The four states share one drawing and differ only in the colour paired with black.
        for (const auto& [image, colour] : images)
        {
            d.svg[(size_t) image] = Icons::source ("user_icn");
            d.colours[(size_t) image] = { black, colour };
        }
        return d;
    }

    constexpr int iconSize = 22, linkX = 32, linkY = 4;
} // namespace

AccountIndicator::AccountIndicator()
    : iconDescription (describeIcon()),
      icon (iconDescription)
{
    setName ("Account Indicator");
    // A click must not flip the icon, since its toggle state mirrors the login and is set only in
    // applyLoginState().
    icon.setClickingTogglesState (false);
}

AccountIndicator::~AccountIndicator()
{
    // Without init() there is no registration to undo.
    if (listening)
        store->getAccount().removeChangeListener (this);
}

void AccountIndicator::init()
{
    addAndMakeVisible (icon);
    addAndInitialise (loginButton);
    addAndInitialise (logoutButton);
    icon.onStateChange = [this]
    {
        // The pressed state matches neither branch, so the help text stays as it was during a
        // click.
        if (icon.getState() == juce::Button::buttonOver)
            showHelp ("Log in status",
                      loggedIn ? "Logged in to your Vexa account." : "Logged out of your Vexa account.");
        else if (icon.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
    store->getAccount().addChangeListener (this);
    listening = true;
    applyLoginState();
}

void AccountIndicator::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyLoginState();
}

void AccountIndicator::applyLoginState()
{
    auto& account = store->getAccount();
    {
        // Both values are read under one lock so they belong together, and it is released before
        // any component is touched.
        const juce::ScopedLock sl (account.getLock());
        loggedIn = account.isLoggedIn();
        username = account.getUsername();
    }
    icon.setToggleState (loggedIn, juce::dontSendNotification);
    loginButton.setVisible (! loggedIn);
    logoutButton.setVisible (loggedIn);
    icon.setTooltip (TRANS (loggedIn ? "Logged in" : "Logged out"));
    // A login change does not alter the bounds, so the layout is redone by hand, after the copies
    // it reads are set.
    resized();
    repaint();
}

int AccountIndicator::nameWidth() const
{
    return (int) std::ceil (
        fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f).getStringWidthFloat (username));
}

bool AccountIndicator::isNameShown() const
{
    return loggedIn && getWidth() > nameWidth() + 92;
}

void AccountIndicator::resized()
{
    icon.setBounds (0, 0, iconSize, iconSize);
    const auto width = getWidth();
    if (loggedIn)
    {
        const auto n = nameWidth();
        // With n = 60, a width of 169 or more puts the link at 122; from 153 to 168 it keeps 10
        // from the right edge, as at 160, where x is 113; at 152 or less the name is hidden and
        // the link takes its place at 32. The 92 must match isNameShown(), or name and link could
        // overlap.
        const auto x = width >= n + 109 ? n + 62 : (width > n + 92 ? width - 47 : linkX);
        logoutButton.setBounds (x, linkY, 37, 15);
    }
    else
    {
        loginButton.setBounds (linkX, linkY, width < 220 ? 31 : LoginButton::fullWidth, 16);
    }
}

void AccountIndicator::paint (juce::Graphics& g)
{
    if (! isNameShown())
        return;
    g.setColour (juce::Colour (nameColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawText (username, linkX, linkY, 300, 15, juce::Justification::topLeft, true);
}

} // namespace vexa
