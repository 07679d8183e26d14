/*
 * Lays out the database page, hands its clicks to the action objects and mirrors two shared states
 * in the controls. init() wires the buttons and subscribes to the settings and the library; after
 * that, choices go out through the actions, and the controls are refreshed when a state announces
 * a change. Two labels serve as mouse targets, so the page listens to their events and tells them
 * apart by the component they came from. resized() places the controls and paint() draws the
 * captions at fixed coordinates, so the two must be changed together.
 */
#include "ui/sidepanel/DatabaseSettingsView.h"

#include "controller/AppActions.h"
#include "controller/DragActions.h"
#include "controller/MaintenanceActions.h"
#include "state/LibraryState.h"
#include "state/SettingsState.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"
#include "ui/kit/HoverHelp.h"

namespace vexa
{
namespace
{
    constexpr juce::uint32 pageColour = Palette::dark;
    constexpr juce::uint32 dimText = Palette::dimGrey;
    constexpr juce::uint32 greyText = Palette::grey99;
    constexpr juce::uint32 white = Palette::white;
} // namespace

DatabaseSettingsView::DatabaseSettingsView() = default;

// The settings and library objects are shared and can outlive this page, so they must not keep a
// pointer to it. The flag limits that removal to a page whose init() has run; taking the mouse
// listener off a label that never had one does no harm.
DatabaseSettingsView::~DatabaseSettingsView()
{
    renderLocationChoice.removeMouseListener (this);
    renderPathLabel.removeMouseListener (this);
    if (listening)
    {
        settings->removeChangeListener (this);
        library->removeChangeListener (this);
    }
}

void DatabaseSettingsView::init()
{
    for (auto* child : std::initializer_list<juce::Component*> { &downloadFolderButton, &renderLocationChoice,
                                                                 &renderPathLabel, &renderFolderButton, &exportButton,
                                                                 &restoreTagsButton, &rescanKeysButton })
        addAndMakeVisible (child);

    renderPathLabel.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f).withHorizontalScale (0.9f));
    renderPathLabel.setJustificationType (juce::Justification::topLeft);
    renderLocationChoice.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    renderLocationChoice.setJustificationType (juce::Justification::topLeft);
    renderLocationChoice.setTooltip (TRANS ("Set default for where rendered files will be saved"));

    describeControls (*this, {
                                 { renderFolderButton, "Set location to save rendered files", renderHelpTitle, renderHelpText },
                                 { exportButton, "Exports tags, library locations, and settings to a zip file", "Export Database",
                                   "Export Database will export all tags, library locations, and settings to a zip file. You can use this "
                                   "to backup your data or transfer to another computer." },
                                 { restoreTagsButton, "Shows options for returning tag database to factory default", "Reset Tags",
                                   "Shows a popup offering options to restore deleted tags and/or delete user created tags." },
                                 { rescanKeysButton, "Rescan keys for all libraries", "Rescan Keys",
                                   "Rescan keys for all libraries, will remove any previously scanned keys." },
                             });

    // The chooser waits in its own loop: nothing of the page is touched after it.
    downloadFolderButton.onClick = [this]
    {
        if (actions != nullptr)
            actions->chooseFolderForVEXAContent (true);
    };
    renderFolderButton.onClick = [this]
    {
        if (actions != nullptr)
            actions->getDragActions().chooseRenderedFilesFolder();
    };
    exportButton.onClick = [this]
    { exportDatabase(); };
    restoreTagsButton.onClick = [this]
    {
        if (actions != nullptr)
            actions->getTagMaintenanceActions().showRestoreTagsPopup();
    };
    rescanKeysButton.onClick = [this]
    {
        if (actions != nullptr)
            actions->getTagMaintenanceActions().askKeyScan (true);
    };

    // The labels are children and receive their own mouse events, so without these two lines the
    // page would see neither a click on the choice nor the pointer over it. The false leaves out
    // events from components nested inside the labels.
    renderLocationChoice.addMouseListener (this, false);
    renderPathLabel.addMouseListener (this, false);
    settings->addChangeListener (this);
    library->addChangeListener (this);
    listening = true;
    // Change messages arrive only after a change, so the first values have to be read here or the
    // labels would stay blank until then.
    readSettings();
}

// One callback serves both broadcasters. A change of the settings refills the page, while the
// other source is the library, where a key rescan is offered only if there is at least one source
// to scan.
void DatabaseSettingsView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &settings.get())
        readSettings();
    else
        rescanKeysButton.setEnabled (! library->getSources().empty());
}

// Brings the controls in line with the saved settings, in one direction: nothing is written back
// from here. The folder button and the path stay visible but are disabled and grey while files go
// with the originals, and turn white once the custom location is in use.
void DatabaseSettingsView::readSettings()
{
    const auto path = settings->pathForRenderedFiles.get();
    renderPathLabel.setText (path, juce::dontSendNotification);
    renderPathLabel.setTooltip (path);

    const auto custom = settings->useCustomRenderedFilesPath.get();
    renderLocationChoice.setText (TRANS (custom ? customLocationText : withOriginalsText), juce::dontSendNotification);
    renderFolderButton.setEnabled (custom);
    renderPathLabel.setEnabled (custom);
    const auto text = juce::Colour (custom ? white : greyText);
    renderPathLabel.setColour (juce::Label::textColourId, text);
    renderFolderButton.setColour (juce::TextButton::textColourOffId, text);
    renderFolderButton.setColour (juce::TextButton::textColourOnId, text);
    // Needed for the painted parts too: paint() reads the content download path straight from the
    // settings, so a new path shows up only with a repaint.
    repaint();
}

void DatabaseSettingsView::exportDatabase()
{
    if (actions == nullptr)
        return;
    actions->stopTimer();
    actions->getMaintenanceActions().exportDatabase();
}

// Runs the menu to its end, then passes the answer to the drag actions. The labels are not changed
// here; they follow when the settings announce the new value.
void DatabaseSettingsView::showRenderLocationMenu()
{
    if (actions == nullptr)
        return;
    const auto custom = settings->useCustomRenderedFilesPath.get();
    juce::PopupMenu menu;
    menu.addItem (withOriginalsItem, TRANS (withOriginalsText), true, ! custom);
    menu.addItem (customLocationItem, TRANS (customLocationText), true, custom);
    const auto area = renderLocationChoice.getScreenBounds().translated (-12, 5);

    // The menu runs its own message loop, and the page can be deleted while it is open. No member
    // may be used after the menu until this pointer has been checked.
    juce::Component::SafePointer<DatabaseSettingsView> safe (this);
    // Zero matches neither item id, so a dismissed menu falls through both tests below and leaves
    // the setting alone.
    int result = 0;
    if (runMenu != nullptr)
        result = runMenu (menu, area);
    else
    {
#if JUCE_MODAL_LOOPS_PERMITTED
        result = menu.showAt (area);
#endif
    }
    if (safe == nullptr || actions == nullptr)
        return;
    if (result == withOriginalsItem)
        actions->getDragActions().setUseCustomRenderedFilesPath (false);
    else if (result == customLocationItem)
        actions->getDragActions().setUseCustomRenderedFilesPath (true);
}

// Mouse moves come in quick succession, so the early return keeps the page from repainting unless
// the chevron's highlight really changes.
void DatabaseSettingsView::setHovered (bool hovered)
{
    if (hovered == renderChoiceHovered)
        return;
    renderChoiceHovered = hovered;
    repaint();
}

// Receives moves over the page itself as well as those forwarded from the two labels. Both labels
// show the same help, but only the choice lights the chevron; bare page background clears both.
void DatabaseSettingsView::mouseMove (const juce::MouseEvent& e)
{
    if (e.eventComponent == &renderLocationChoice || e.eventComponent == &renderPathLabel)
    {
        showHelp (renderHelpTitle, renderHelpText);
        setHovered (e.eventComponent == &renderLocationChoice);
        return;
    }
    showHelp ({}, {});
    setHovered (false);
}

void DatabaseSettingsView::mouseUp (const juce::MouseEvent& e)
{
    // The path label's clicks arrive here as well and are ignored, as that label is listened to
    // for its help alone.
    if (e.eventComponent == &renderLocationChoice)
        showRenderLocationMenu();
}

void DatabaseSettingsView::resized()
{
    const auto x = margin + 10;
    downloadFolderButton.setBounds (x, 60, buttonWidth, buttonHeight);
    renderLocationChoice.setBounds (margin + 125, 137, 127, 15);
    renderFolderButton.setBounds (x, 160, buttonWidth, buttonHeight);
    // The path takes the page's width less 31, with a floor of 0 for a page that is still narrow
    // or has no size yet. At a width of 303 it starts at 28 and is 272 wide, so it ends at 300.
    renderPathLabel.setBounds (margin + 8, 195, juce::jmax (0, getWidth() - 31), 15);
    exportButton.setBounds (x, 240, buttonWidth, buttonHeight);
    restoreTagsButton.setBounds (x, 275, buttonWidth, buttonHeight);
    rescanKeysButton.setBounds (x, 310, buttonWidth, buttonHeight);
}

void DatabaseSettingsView::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.setColour (juce::Colour (pageColour));
    g.fillRect (0, 0, 303, getHeight());

    g.setColour (juce::Colour (dimText));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 13.0f));
    g.drawText ("LIBRARY, TAGS & FILES", juce::Rectangle<int> (20, 18, 160, 9), juce::Justification::topLeft, false);

    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.setColour (juce::Colour (greyText));
    g.drawText (TRANS ("Vexa Library"), juce::Rectangle<int> (31, 38, 160, 9), juce::Justification::topLeft, false);
    g.setColour (juce::Colour (dimText));
    g.drawText (settings->contentDownloadPath.get(), juce::Rectangle<int> (31, 94, juce::jmax (0, w - 31), 9),
                juce::Justification::topLeft, true);
    g.setColour (juce::Colour (greyText));
    g.drawText (TRANS ("Save Rendered Files:"), juce::Rectangle<int> (31, 137, 160, 9), juce::Justification::topLeft,
                false);

    // The chevron belongs to the page, not to the label, which is why a hover change repaints the
    // page. Its position of 259, 142 falls inside the choice label, which spans 145 to 272 across
    // and 137 to 152 down, so a click on it reaches the label.
    VexaLookAndFeel::drawDropdownChevron (g, renderChoiceHovered, 259.0f, 142.0f, 10.0f, 5.0f, true,
                                          juce::Colour (greyText), juce::Colour (white));
}

} // namespace vexa
