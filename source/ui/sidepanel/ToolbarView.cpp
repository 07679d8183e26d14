/*
 * Lays out the vertical strip of page and utility buttons and keeps it in step with the layout,
 * MIDI and library states. Clicks go to the window and search actions, or straight into the layout
 * for the debug page; the page toggles change when the layout's notice comes back. MIDI notices
 * light a small lamp, library notices set the tags button and the warning icon, and one timer puts
 * out the lamp, redraws the spinner and moves the update bell. The actions pointer must be set
 * before init.
 */
#include "ui/sidepanel/ToolbarView.h"

#include "controller/AppActions.h"
#include "controller/SearchActions.h"
#include "controller/WindowCommands.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/MidiState.h"
#include "state/VexaModel.h"
#include "ui/kit/IconDescription.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{
namespace
{
    constexpr juce::uint32 black = Palette::black;

    // A page button: toggle images in the palette's icon colours.
    IconDescription pageButton (const char* name, const char* icon, const char* tooltip)
    {
        IconDescription d;
        d.name = name;
        d.tooltip = tooltip;
        d.switches = IconDescription::toggleImages;
        d.svg[IconDescription::normal] = Icons::source (icon);
        return d;
    }

    // Account and Help: one image in white, grey, blue and light blue.
    IconDescription fourColourButton (const char* name, const char* icon, const char* tooltip)
    {
        auto d = pageButton (name, icon, tooltip);
        // Indexed by the image's enum value, not by the order of the loop below, so the colours
        // must stay in the order of the enumerators.
        const juce::uint32 colours[] = { Palette::white, Palette::hover, Palette::accent, Palette::accentOver };
        for (auto image : { IconDescription::normal, IconDescription::over, IconDescription::on, IconDescription::overOn })
        {
            d.svg[(size_t) image] = Icons::source (icon);
            d.colours[(size_t) image] = { black, colours[image] };
        }
        return d;
    }

    // The bell uses one picture in two colours and gets no toggle images, since it stands for no
    // page.
    IconDescription updateDescription()
    {
        IconDescription d;
        d.name = "Update";
        d.tooltip = "Click to show available update";
        d.svg[IconDescription::normal] = Icons::source ("bell_icn");
        d.svg[IconDescription::over] = Icons::source ("bell_icn");
        d.colours[IconDescription::normal] = { black, ToolbarView::updateColour };
        d.colours[IconDescription::over] = { black, ToolbarView::updateOverColour };
        return d;
    }

    // Compared with the layout's leftPanelContent, and debugPage is also written to it. Code that
    // selects a page has to use the same spelling, or the toggles here will not follow it.
    const juce::String tagsPage = "TagsView", locationsPage = "LocationsView", settingsPage = "SettingsView",
                       accountPage = "AccountView", debugPage = "DebugView";
} // namespace

ToolbarView::ToolbarView()
    : tagsButton (pageButton ("Tags", "tags_icn", "Show tags panel")),
      settingsButton (pageButton ("Settings", "settings_icn", "Show help panel")),
      updateButton (updateDescription()),
      locationButton (pageButton ("Location", "folder_icn", "Show library/folder search panel")),
      accountButton (fourColourButton ("Account", "acct_panel_icn", "Show account panel")),
      helpButton (fourColourButton ("Help", "help_window_icn", "Show help window"))
{
    setName ("Toolbar");
    warningIcon.setBackdrop (true);
    // Clicks on the icon fall through to the location button it overlaps.
    warningIcon.setInterceptsMouseClicks (false, false);
    // The page buttons follow the layout, not their own clicks.
    for (auto* b : { &tagsButton, &settingsButton, &locationButton, &accountButton, &helpButton })
        b->setClickingTogglesState (false);
}

ToolbarView::~ToolbarView()
{
    stopTimer();
    // Set in init just before the listeners are registered, so a toolbar that was never
    // initialised has nothing to undo.
    if (listening)
    {
        if (midi != nullptr)
            midi->removeChangeListener (this);
        if (layout != nullptr)
            layout->removeChangeListener (this);
        library->removeChangeListener (this);
    }
}

void ToolbarView::init()
{
    setName ("Toolbar");
    for (auto* b : { &tagsButton, &settingsButton, &updateButton, &locationButton, &accountButton, &helpButton })
        b->setButtonStyle (juce::DrawableButton::ImageOnButtonBackground);
    midiButton.setButtonStyle (juce::DrawableButton::ImageOnButtonBackground);

    addAndMakeVisible (tagsButton);
    addAndMakeVisible (settingsButton);
    addAndMakeVisible (locationButton);
    // Children added without being made visible stay hidden until layoutChanged or libraryChanged
    // shows them. Adding the icon after the location button puts it in front, and the badge
    // relates to the account button in the same way.
    addChildComponent (warningIcon);
    addAndMakeVisible (accountButton);
    addChildComponent (newContentBadge);
    addAndMakeVisible (helpButton);
    addAndMakeVisible (midiButton);
    addChildComponent (debugButton);
    addChildComponent (updateButton);

    newContentBadge.setInterceptsMouseClicks (false, false);

    // The page is chosen before the panel is opened. The layout pointer is filled in further down
    // in init, hence the null check.
    debugButton.onClick = [this]
    {
        if (layout == nullptr)
            return;
        layout->leftPanelContent = debugPage;
        layout->showProductInfo = false;
        layout->leftPanelOpen = true;
    };
    tagsButton.onClick = [this]
    { actions->getWindowCommands().showTags(); };
    settingsButton.onClick = [this]
    { actions->getSearchActions().showSettings(); };
    updateButton.onClick = [this]
    { actions->getWindowCommands().downloadUpdate(); };
    locationButton.onClick = [this]
    { actions->getSearchActions().showLocations(); };
    accountButton.onClick = [this]
    { actions->getWindowCommands().showAccountPanel(); };
    helpButton.onClick = [this]
    { actions->getWindowCommands().toggleHelpWindow (true); };

    setHelpOnHover (tagsButton, "Show Tags",
                    "The Tags Panel shows all of your tags in alphabetical order. Select or multiselect tags to "
                    "filter your sample list.");
    setHelpOnHover (settingsButton, "Show Settings", "The settings panel shows global Vexa Tonalith options.");
    setHelpOnHover (updateButton, "Update Available",
                    "An Vexa Tonalith update is available. Click the bell icon to get the download link.");
    setHelpOnHover (locationButton, "Show Libraries",
                    "Restrict your searches to specific libraries or folders within a library from this panel.");
    setHelpOnHover (accountButton, "Show Account", "Login to and access your purchased Vexa account content.");
    setHelpOnHover (helpButton, "Show Help", "Show help and support resources (opens in a separate window).");
    setHelpOnHover (midiButton, "MIDI Activity Indicator",
                    "Indicator light momentarily turns green when MIDI On message is received.");

    layout = actions->getModel().getLayoutState();
    midi = actions->getModel().getMidiState();
    listening = true;
    if (layout != nullptr)
    {
        layout->addListenerAndNotify (this);
        // Called directly as well, so that the buttons are right without waiting for a notice.
        layoutChanged();
    }
    if (midi != nullptr)
        midi->addListenerAndNotify (this);
    // Plain registration sends no first notice, so the library's current state is applied by hand.
    library->addChangeListener (this);
    libraryChanged();

    // Built at the origin and moved into place by paint. Its size of 7 has to match
    // getMidiLightArea, which is also the area repainted.
    lightPath.addEllipse (0.0f, 0.0f, 7.0f, 7.0f);
    startTimer (timerMs);
}

void ToolbarView::setHelpOnHover (juce::Button& button, const juce::String& title, const juce::String& text)
{
    // The closure is stored in the button it refers to, so that reference cannot outlive the
    // button. The pressed state matches neither branch, which keeps the help text up during a
    // click. Translation happens when the text is shown, not when it is registered.
    button.onStateChange = [this, &button, title, text]
    {
        const auto state = button.getState();
        if (state == juce::Button::buttonOver)
            showHelp (TRANS (title), TRANS (text));
        else if (state == juce::Button::buttonNormal)
            clearHelp();
    };
}

void ToolbarView::resized()
{
    // The upper buttons are placed from the top and the update, MIDI, help and settings buttons
    // from the bottom edge, so extra height opens a gap between the groups. At a height of 600 the
    // bell sits at y 413 and its animation starts from bellBaseY, 417.
    const auto h = getHeight();
    accountButton.setBounds (x0 + 1, 14, 31, 30);
    newContentBadge.setBounds (x0 + 1, 17, 14, 14);
    locationButton.setBounds (x0 + 2, 55, 28, 32);
    warningIcon.setBounds (x0 + 20, 57, 13, 13);
    tagsButton.setBounds (x0 + 2, 99, 28, 30);
    debugButton.setBounds (x0, 174, 30, 30);
    updateButton.setBounds (x0, h - 187, 33, 33);
    bellBaseY = h - 183;
    midiButton.setBounds (x0 + 1, h - 141, 30, 30);
    helpButton.setBounds (x0 + 1, h - 95, 30, 30);
    settingsButton.setBounds (x0 + 1, h - 49, 30, 30);
}

// Shared by paint and the timer so that the repainted area is the one drawn. With the location
// button at y 55 the spinner covers y 66 to 78, inside that button's bounds.
juce::Rectangle<int> ToolbarView::getSpinnerArea() const
{
    return { x0 + 9, locationButton.getY() + 11, 13, 12 };
}

// Follows the MIDI button and overlaps its top right corner: at a height of 600 the button is at y
// 459 and the lamp at y 455.
juce::Rectangle<int> ToolbarView::getMidiLightArea() const
{
    return { x0 + 26, midiButton.getY() - 4, 7, 7 };
}

bool ToolbarView::isMidiLightOn() const
{
    // The lock guards lightOn and lightCountdown, which the timer and the MIDI notice both change.
    const juce::ScopedLock lock (lightLock);
    return lightOn;
}

void ToolbarView::paint (juce::Graphics& g)
{
    g.fillAll (findColour (VexaLookAndFeel::toolbarBackgroundColourId));

    g.setColour (juce::Colour (isMidiLightOn() ? lightOnColour : lightOffColour));
    const auto light = getMidiLightArea();
    g.fillPath (lightPath, juce::AffineTransform::translation ((float) light.getX(), (float) light.getY()));

    // Drawn by the toolbar itself and therefore beneath the location button, as children are
    // painted after their parent.
    if (library->countBusySources() > 0)
    {
        const auto area = getSpinnerArea();
        const auto active = layout != nullptr && layout->leftPanelContent.get() == locationsPage;
        getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colour (active ? spinnerActiveColour : spinnerColour),
                                                    area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }
}

void ToolbarView::timerCallback()
{
    {
        const juce::ScopedLock lock (lightLock);
        // The light is drawn again only when it goes out: counting down
        // changes nothing on screen.
        const auto before = lightCountdown--;
        if (before == 0)
        {
            lightCountdown = 0;
            if (lightOn)
            {
                lightOn = false;
                repaint (getMidiLightArea());
            }
        }
    }

    // These repaints are what keeps the spinner turning while a source is busy.
    if (library->countBusySources() > 0)
        repaint (getSpinnerArea());

    // A hidden bell freezes here with its delay and position kept.
    if (! updateButton.isVisible())
        return;

    if (bellDelay > 0)
    {
        --bellDelay;
        return;
    }
    // No hops are left: the amplitude is reloaded and the bell rests for bellRestTicks. A step of
    // 4 marks the end of a hop, so the tick after the rest starts a new one.
    if (bellAmp <= 0)
    {
        bellAmp = bellAmplitude;
        bellStep = 4;
        bellOffset = 0;
        bellDelay = bellRestTicks;
    }
    else if (bellStep == 4)
    {
        // A negative step moves the bell up. The next hop starts with a smaller one and rises
        // less.
        bellStep = -bellAmp;
        --bellAmp;
    }
    else
    {
        // Moving the button draws where it was and where it goes.
        updateButton.setBounds (x0, bellBaseY + bellOffset, 31, 31);
        // The step grows by one per tick, so the bell slows, turns and falls. A hop begun at
        // offset 0 with step -3 is drawn at 0, -3, -5, -6, -6, -5 and -3, and ends when the step
        // reaches 4.
        bellOffset += bellStep;
        ++bellStep;
    }
}

void ToolbarView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (layout != nullptr && source == layout)
    {
        layoutChanged();
    }
    else if (midi != nullptr && source == midi)
    {
        {
            const juce::ScopedLock lock (lightLock);
            // A further message while the lamp is lit restarts the countdown, so steady MIDI input
            // keeps it on.
            lightOn = true;
            lightCountdown = lightTicks;
        }
        repaint (getMidiLightArea());
    }
    else if (source == &library.get())
    {
        libraryChanged();
    }
}

void ToolbarView::layoutChanged()
{
    const auto page = layout->leftPanelContent.get();
    // Sets all four toggles together so that one page at most is lit. Without dontSendNotification
    // a toggle change would count as a click and run the button's onClick.
    const auto setPages = [this] (bool tags, bool location, bool settings, bool account)
    {
        tagsButton.setToggleState (tags, juce::dontSendNotification);
        locationButton.setToggleState (location, juce::dontSendNotification);
        settingsButton.setToggleState (settings, juce::dontSendNotification);
        accountButton.setToggleState (account, juce::dontSendNotification);
    };
    if (page == tagsPage)
        setPages (true, false, false, false);
    else if (page == locationsPage)
        setPages (false, true, false, false);
    else if (page == settingsPage)
        setPages (false, false, true, false);
    else if (page == accountPage)
        setPages (false, false, false, true);

    // These depend on their own layout flags and are updated whichever page is open. Showing the
    // update button also lets the timer move the bell.
    newContentBadge.setVisible (layout->newContentAvailable.get());
    helpButton.setToggleState (layout->showHelpWindow.get(), juce::dontSendNotification);
    updateButton.setVisible (layout->updateAvailable.get());
    debugButton.setVisible (layout->showDiagnostic.get());
}

void ToolbarView::libraryChanged()
{
    // With no sources in the library the tags button is disabled. One source counted as missing is
    // enough to show the warning.
    tagsButton.setEnabled (! library->getSources().empty());
    warningIcon.setVisible (library->countKeepMissingSources() > 0);
}

} // namespace vexa
