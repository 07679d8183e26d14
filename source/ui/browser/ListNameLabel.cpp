/*
 * Draws a sample's name in a table cell and runs the menu behind its three-dot button. paint
 * records what it drew in paintedLook, so that setItem can skip the repaint when another item
 * would look the same. A left click on the button goes from mouseUp through onClick, buildMenu and
 * showMenu to handleMenuResult, which passes the choice to the controller. buildMenu and
 * handleMenuResult share one set of ids and must change together.
 */
#include "ui/browser/ListNameLabel.h"

#include "controller/AppActions.h"
#include "controller/LocationFilterActions.h"
#include "controller/Menus.h"
#include "controller/SampleEditActions.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/LibraryState.h"
#include "state/SettingsState.h"
#include "ui/kit/Palette.h"
#include "ui/kit/UncachedText.h"

namespace vexa
{

ListNameLabel::ListNameLabel (AppActions* controller)
    : moreOptions ([]
                   {
                       IconDescription d;
                       d.name = "Context menu";
                       d.tooltip = "More options";
                       d.switches = IconDescription::toggleImages;
                       d.svg[IconDescription::normal] = Icons::source ("threedots_icn");
                       const auto black = juce::Colours::black.getARGB();
                       d.colours[IconDescription::normal] = { black, Palette::grey99 };
                       for (auto image : { IconDescription::over, IconDescription::on, IconDescription::overOn })
                           d.colours[(size_t) image] = { black, Palette::white };
                       return d; }()),
      actions (controller)
{
    // Clicks on the name fall through to whatever lies beneath, while the button, a child, still
    // gets its own; its clicks reach mouseUp through the listener added below.
    setInterceptsMouseClicks (false, true);
    // The toggle state marks an open menu and is set by hand in mouseUp, so a click must not flip
    // it.
    moreOptions.setClickingTogglesState (false);
    addChildComponent (moreOptions);
    moreOptions.addMouseListener (this, false);
    // The default blocks until the menu closes and returns the chosen id, or 0 when it is
    // dismissed.
    showMenu = [] (juce::PopupMenu& menu, juce::Rectangle<int> target)
    { return menu.showMenu (juce::PopupMenu::Options().withTargetScreenArea (target)); };
}

ListNameLabel::~ListNameLabel()
{
    moreOptions.removeMouseListener (this);
}

void ListNameLabel::setItem (std::shared_ptr<AudioLibraryItem> newItem)
{
    item = std::move (newItem);
    if (look() != paintedLook)
        repaint();
}

// Joins everything that affects the painted text: colour, font choice and name. An item called
// Kick in system fonts gives the colour in hex followed by "sKick". Anything new that paint
// depends on belongs here too, or setItem will leave a stale cell on screen.
juce::String ListNameLabel::look() const
{
    if (item == nullptr)
        return {};
    return juce::String::toHexString ((int) getTextColour().getARGB()) + (settings->useSystemFonts.get() ? "s" : "-")
           + item->getName();
}

void ListNameLabel::setSelected (bool isSelected)
{
    if (selected != isSelected)
    {
        selected = isSelected;
        repaint();
    }
}

void ListNameLabel::resized()
{
    // In a cell 200 wide the button spans 179 to 192.
    moreOptions.setBounds (getWidth() - 21, 0, 13, getHeight());
}

juce::Colour ListNameLabel::getTextColour() const
{
    // A missing file or source outranks selection, so such a row keeps the missing colour even
    // when selected; placeholder items are exempt.
    if (item != nullptr && item->getListId() != AudioLibraryItem::placeholderId
        && (item->isFileMissing() || library->isKeepMissing (item->getSourceId())))
        return juce::Colour (missingColour);
    return juce::Colour (selected ? selectedColour : textColour);
}

void ListNameLabel::paint (juce::Graphics& g)
{
    // Recorded before the null check, so a cell painted empty remembers the empty look and
    // repaints once it gets an item.
    paintedLook = look();
    if (item == nullptr)
        return;
    const auto colour = getTextColour();
    if (settings->useSystemFonts.get())
    {
        juce::AttributedString text;
        text.append (item->getName(), juce::Font (16.0f), colour);
        text.setJustification (juce::Justification::centredLeft);
        text.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        // A cell narrower than 5 pixels would otherwise ask for a zero or negative layout width.
        layout.createLayout (text, (float) juce::jmax (1, getWidth() - 4));
        layout.draw (g, { 0.0f, 0.0f, (float) (getWidth() - 18), (float) getHeight() });
        return;
    }
    g.setColour (colour);
    g.setFont ((*fonts)[1].withHeight (16.0f));
    UncachedText::draw (g, item->getName(), juce::Rectangle<int> (2, 0, getWidth() - 21, getHeight()), juce::Justification::centredLeft, true);
}

juce::PopupMenu ListNameLabel::buildMenu() const
{
    juce::PopupMenu menu;
    if (item == nullptr)
        return menu;
    menu.addItem (toggleLoopId, juce::translate (item->isLoop() ? "Change to One Shot" : "Change to Loop"));
    // Keys are numbered from keyMenuBaseId, which handleMenuResult subtracts again.
    menu.addSubMenu (juce::translate ("Key"), Menus::createKeyMenu (item->getKey(), nullptr, keyMenuBaseId));
    menu.addSeparator();
    if (item->getDownloadStatus() != DownloadStatus::remote)
#if JUCE_MAC
        menu.addItem (showInFolderId, juce::translate ("Reveal in finder"));
#else
        menu.addItem (showInFolderId, juce::translate ("Show in folder"));
#endif

    juce::PopupMenu filter;
    const auto source = library->getSource (item->getSourceId());
    // A store pack gets the pack filter, plus the library filter only if it has content; other
    // sources, and items whose source is not found, get the library filter alone.
    if (source != nullptr && source->isStorePack())
    {
        filter.addItem (filterByPackId, juce::translate ("Filter by sample's pack"));
        if (source->hasStatus (SourceStatus::HasContent))
            filter.addItem (filterByLibraryId, juce::translate ("Filter by sample's library"));
    }
    else
    {
        filter.addItem (filterByLibraryId, juce::translate ("Filter by sample's library"));
    }
    filter.addItem (filterByFolderId, juce::translate ("Filter by sample's folder"));
    menu.addSubMenu (juce::translate ("Filter"), filter);
    return menu;
}

// The fixed ids are tested before the key range, so none may fall inside it. An id of
// keyMenuBaseId + 3 sets key 3, while keyMenuBaseId - 1 asks for a rescan of the key.
void ListNameLabel::handleMenuResult (const std::shared_ptr<AudioLibraryItem>& target, int result)
{
    if (actions == nullptr || target == nullptr || result == 0)
        return;
    auto& edits = actions->getSampleEdits();
    auto& locations = actions->getLocationFilterActions();
    if (result == showInFolderId)
        locations.revealSampleFile (*target);
    else if (result == toggleLoopId)
        edits.toggleItemLoop (target);
    else if (result == filterByLibraryId)
        locations.filterByLibrary (target->getSourceId(), true, true);
    else if (result == filterByFolderId)
        locations.filterBySampleFolder (*target);
    else if (result == filterByPackId)
    {
        log->log ("AppActions::filterByPack " + juce::String (target->getSourceId()));
        if (onShowPackInfo != nullptr)
            onShowPackInfo (target->getSourceId());
    }
    else if (result == keyMenuBaseId - 1)
        edits.rescanItemKey (target);
    else if (result >= keyMenuBaseId)
        edits.setItemKey (target, result - keyMenuBaseId);
}

void ListNameLabel::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || onClick == nullptr)
        return;
    // Selecting the row, the menu's loop and what the menu runs all let other
    // messages in: the table may drop this cell meanwhile.
    const juce::Component::SafePointer<ListNameLabel> self (this);
    // Runs before the menu is built, and without an onClick no menu opens at all. It can change or
    // clear the item, which is why the item is tested only afterwards.
    onClick (e);

    if (self == nullptr || e.eventComponent != &moreOptions || menuOpen || item == nullptr)
        return;
    menuOpen = true;
    moreOptions.setToggleState (true, juce::dontSendNotification);
    // This copy also keeps the item alive if the cell lets go of it while the menu is open.
    const auto clicked = item;
    auto menu = buildMenu();
    const auto result = showMenu (menu, moreOptions.getScreenBounds().translated (-menuTargetShift, 0));
    if (self == nullptr)
        return;
    // The row may have been handed another item while the menu was open: act on the one clicked.
    handleMenuResult (clicked, result);
    if (self == nullptr)
        return;
    moreOptions.setToggleState (false, juce::dontSendNotification);
    // menuOpen stays set for menuLockMs after the menu closes, so a click on the button that
    // dismisses the menu does not open it straight away again.
    startTimer (menuLockMs);
}

void ListNameLabel::timerCallback()
{
    menuOpen = false;
    stopTimer();
}

} // namespace vexa
