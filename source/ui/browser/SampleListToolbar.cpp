/*
 * Builds five icon buttons, sends their clicks to the controller and reads their look back from
 * shared state. The constructor leaves the state pointers null, so init() has to run before
 * anything that uses them; it takes them from the model, registers as a listener and shows the
 * starting state. From then on change messages from those objects set the toggles and the
 * enablement. The column button differs: showColumnMenu() lights it by hand for as long as its
 * menu is open.
 */
#include "ui/browser/SampleListToolbar.h"

#include "controller/AppActions.h"
#include "controller/Menus.h"
#include "controller/SampleSelectionActions.h"
#include "controller/SearchActions.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "ui/kit/EditKeyMenuLookAndFeel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    struct PaletteColours
    {
        juce::Colour normal, over, on, overOn;
    };

    // Reads the default look and feel at the moment of the call. The constructor calls it once, so
    // the four colour ids must be set there before a toolbar is made, and a later change of look
    // does not recolour the random icon.
    PaletteColours paletteColours()
    {
        auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
        return { laf.findColour (VexaLookAndFeel::iconColourId), laf.findColour (VexaLookAndFeel::iconOverColourId),
                 laf.findColour (VexaLookAndFeel::iconOnColourId), laf.findColour (VexaLookAndFeel::iconOnOverColourId) };
    }
} // namespace

SampleListToolbar::SampleListToolbar()
    : currentDownloads ("Current Downloads", Icons::source ("cloud_dl_icn"), "Show Current Downloads", IconDescription::toggleImages),
      recentFiles ("Recent Files", Icons::source ("recent_files_icn"), "Show Recent Files", IconDescription::toggleImages),
      random ("Random", Icons::source ("random_icn"), juce::translate ("Choose a random sample")),
      columnChoice ("Column Choice", Icons::source ("add_column_icn"), juce::translate ("Choose visible columns"),
                    IconDescription::toggleImages),
      hideDuplicates ("Hide Duplicates", Icons::source ("hide_duplicates_icn"), juce::translate ("Hide duplicates"),
                      IconDescription::toggleImages)
{
    const auto colours = paletteColours();
    randomNormal = Icons::create ("random_icn", colours.normal);
    randomOver = Icons::create ("random_icn", colours.over);
    randomDown = Icons::create ("random_icn", juce::Colour (pressedColour));
    random.setImages (randomNormal.get(), randomOver.get(), randomDown.get());

    // The toggles show state the toolbar reads back; a click only asks for the change.
    for (auto* button : { &currentDownloads, &recentFiles, &columnChoice, &hideDuplicates })
        button->setClickingTogglesState (false);

    // Blocks until the menu closes and gives 0 when it is dismissed without a choice.
    showMenu = [] (juce::PopupMenu& menu, juce::Rectangle<int> target)
    { return menu.showMenu (juce::PopupMenu::Options().withTargetScreenArea (target)); };
}

SampleListToolbar::~SampleListToolbar()
{
    // The first three are null if init() did not run. The casts give the list one element type,
    // and they need the full class definitions included above: with a mere forward declaration a
    // C-style cast would reinterpret the pointer instead of adjusting it to its base.
    for (juce::ChangeBroadcaster* source : { (juce::ChangeBroadcaster*) searchFilter, (juce::ChangeBroadcaster*) layout,
                                             (juce::ChangeBroadcaster*) sampleList, (juce::ChangeBroadcaster*) &library.get() })
        if (source != nullptr)
            source->removeChangeListener (this);
}

// Title and text are captured by value because the handler outlives this call; the button is a
// member, so a reference will do. The pressed state matches neither branch, which leaves the help
// text up while the mouse button is down.
void SampleListToolbar::wireHelp (IconButton& button, const juce::String& title, const juce::String& text)
{
    button.onStateChange = [this, &button, title, text]
    {
        if (button.getState() == juce::Button::buttonOver)
            showHelp (title, text);
        else if (button.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
}

void SampleListToolbar::init()
{
    for (auto* button : { &currentDownloads, &recentFiles, &random, &columnChoice, &hideDuplicates })
        addAndMakeVisible (*button);

    // Plain pointers are kept and the destructor calls through them, so these objects must outlive
    // the toolbar.
    auto& model = actions->getModel();
    searchFilter = model.getSearchFilterState();
    layout = model.getLayoutState();
    sampleList = &actions->getSampleList();

    currentDownloads.onClick = [this]
    {
        // Looked up at click time, so the hook may be assigned after init(). When it is set, the
        // controller's action does not run.
        if (onToggleCurrentDownloads != nullptr)
            return onToggleCurrentDownloads();
        actions->toggleCurrentDownloadsWindow();
    };
    recentFiles.onClick = [this]
    { actions->getSearchActions().showRecentFiles(); };
    // The modifier is read as the click arrives: Cmd on macOS, Ctrl elsewhere.
    random.onClick = [this]
    { randomClicked (juce::ModifierKeys::currentModifiers.isCommandDown()); };
    columnChoice.onClick = [this]
    { showColumnMenu(); };
    hideDuplicates.onClick = [this]
    { actions->getSearchActions().toggleHideDuplicates(); };

    wireHelp (currentDownloads, "Current Downloads", "Show status of current downloads and/or zip packs that are being extracted.");
    wireHelp (recentFiles, "Playback History", "Show the 50 most recently selected files (from all instances).");
    wireHelp (random, "Random Sample",
              "Select a sample at random from the current list.  Ctrl/CMD click to play up to the previous 20 random choices.");
    wireHelp (columnChoice, "Column Visibility", "Choose which columns are visible in the sample list.");
    wireHelp (hideDuplicates, "Hide Duplicates", "Choose whether to exclude duplicate audio files from search results or not.");

    // Broadcasters report later changes only, so the present state is pulled in by hand after
    // registering. The library and the sample list both lead to updateEnablement(), so one call
    // serves the two.
    searchFilter->addChangeListener (this);
    layout->addChangeListener (this);
    sampleList->addChangeListener (this);
    library->addChangeListener (this);
    changeListenerCallback (searchFilter);
    changeListenerCallback (layout);
    updateEnablement();
}

void SampleListToolbar::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (separatorColour));
    g.fillRect (0, 2, 2, getHeight() - 4);
}

void SampleListToolbar::resized()
{
    // At exactly narrowWidth the icons form one column; any other width gives two, at x 12 and 37.
    // The column button stays 10 px from the top and the others follow the middle. At height 300,
    // c is 150: the narrow column has its icons at y 91, 139, 183 and 228, while the wide layout
    // has one row at 134 and 137 and another at 182.
    const int c = getHeight() / 2;
    if (getWidth() == narrowWidth)
    {
        columnChoice.setBounds (12, 10, 15, 15);
        random.setBounds (12, c - 59, 15, 18);
        recentFiles.setBounds (12, c - 11, 15, 14);
        hideDuplicates.setBounds (12, c + 33, 15, 15);
        currentDownloads.setBounds (12, c + 78, 15, 12);
    }
    else
    {
        columnChoice.setBounds (37, 10, 15, 15);
        random.setBounds (12, c - 16, 15, 18);
        recentFiles.setBounds (12, c + 32, 15, 14);
        hideDuplicates.setBounds (37, c - 13, 15, 15);
        currentDownloads.setBounds (37, c + 32, 15, 12);
    }
}

void SampleListToolbar::updateEnablement()
{
    // Without a source these three are off, even if the list still has rows. Random also needs a
    // second sample to move to. With two sources, one of them busy, and one sample listed, just
    // recentFiles stays enabled.
    const auto sources = (int) library->getSources().size();
    random.setEnabled (sources > 0 && sampleList->getTotalSize() > 1);
    recentFiles.setEnabled (sources > 0);
    hideDuplicates.setEnabled (sources > 0 && library->countBusySources() == 0);
}

void SampleListToolbar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The toggles are set without notification, because a notification would count as a click and
    // run onClick, asking for the opposite state again.
    if (source == searchFilter)
    {
        recentFiles.setToggleState (searchFilter->showRecentFiles.get(), juce::dontSendNotification);
        hideDuplicates.setToggleState (searchFilter->hideDuplicates.get(), juce::dontSendNotification);
    }
    else if (source == layout)
    {
        currentDownloads.setToggleState (layout->showCurrentDownloadsWindow.get(), juce::dontSendNotification);
    }
    else
    {
        updateEnablement();
    }
}

void SampleListToolbar::randomClicked (bool controlHeld)
{
    if (! controlHeld)
        return actions->selectRandomSample();
    // With no history the control click does nothing; it does not fall back to a new random
    // choice.
    if (! sampleList->hasRandomHistory())
        return;
    actions->getSampleSelection().selectPreviousRandomSample();
}

// Passing false keeps a click on the heading from being taken as a menu choice.
SampleListToolbar::ColumnHeader::ColumnHeader()
    : juce::PopupMenu::CustomComponent (false)
{
}

void SampleListToolbar::ColumnHeader::getIdealSize (int& width, int& height)
{
    width = 100;
    height = 20;
}

void SampleListToolbar::ColumnHeader::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (menuColour));
    g.setColour (juce::Colours::white);
    g.drawText ("COLUMNS", 3, 0, getWidth(), getHeight(), juce::Justification::centredLeft, true);
}

void SampleListToolbar::showColumnMenu()
{
    columnChoice.setToggleState (true, juce::dontSendNotification);
    // The look lives on this stack frame, so showMenu has to block until the menu is finished with
    // it.
    EditKeyMenuLookAndFeel menuLook { juce::Colour (menuColour) };
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);
    menu.addCustomItem (1, std::make_unique<ColumnHeader>(), nullptr, {});
    const auto columnItems = Menus::createColumnsMenu (*layout);
    for (juce::PopupMenu::MenuItemIterator it (columnItems); it.next();)
        menu.addItem (it.getItem());

    // The button's bounds are relative to the toolbar, so the position of each ancestor is added
    // to reach screen coordinates. With the button at (37, 10), the toolbar at (800, 100) and the
    // window at (200, 50), the sum is (1037, 160); the shift moves x to 944 and the height grows
    // from 15 to 18.
    auto target = columnChoice.getBounds();
    for (auto* parent = columnChoice.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        target += parent->getPosition();
    target = target.translated (-columnMenuShift, 0).withHeight (columnChoice.getHeight() + 3);

    // The toolbar can be deleted while the menu is open, so no member may be touched before this
    // pointer is checked.
    const juce::Component::SafePointer<SampleListToolbar> self (this);
    const auto chosen = showMenu (menu, target);
    if (self == nullptr)
        return;
    Menus::toggleVisibleColumn (chosen, *layout);
    columnChoice.setToggleState (false, juce::dontSendNotification);
}

} // namespace vexa
