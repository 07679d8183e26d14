/*
 * Runs the filter controls above the sample table. init() wires the clicks to the app's actions
 * and listens to the search filter, the library, the multiple selection and the layout; their
 * changes arrive in changeListenerCallback, which reloads the buttons from the stored state. The
 * state is thus the authority, and button toggles are set without notification so that a refresh
 * never acts like a click. alignToColumns places the controls from the table's column widths and
 * scroll position. The state pointers are null until init() has run, so no click may be handled
 * before it.
 */
#include "ui/browser/AttributeFilter.h"

#include "controller/AppActions.h"
#include "controller/Menus.h"
#include "state/LayoutState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "ui/kit/EditKeyMenuLookAndFeel.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{
namespace
{
    // Indexes into ColumnWidths, so the order has to match the array the table passes in and the
    // defaults in the header. The twelve values run from 0 to 11, the array's full range.
    enum Column
    {
        multiSelect,
        marker,
        favourite,
        name,
        type,
        key,
        bpm,
        tags,
        length,
        fileSize,
        dateAdded,
        status
    };
    // Menu ids are the key number plus this base. A JUCE menu answers 0 when it is dismissed, so
    // without the offset key 0 ("No key") could not be told from no choice: key 0 becomes 1000,
    // key 5 becomes 1005.
    constexpr int keyBaseId = 1000;
    const char* const keyHelpIdle = "Filter the sample list by one or more Keys.";
    const char* const keyHelpBusy = "Filter the sample list by one or more Keys.\nWhilst analysis is in progress, not all keys will be available to choose.";
} // namespace

AttributeFilter::KeyFilterButton::KeyFilterButton()
    : juce::Button ("KeyFilter")
{
    setTooltip (TRANS ("Filter sample list by Key"));
}

void AttributeFilter::KeyFilterButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Only the chevron is drawn here. The key icon is the child keyClear, which init() lays over
    // the button's first 18 pixels.
    VexaLookAndFeel::drawDropdownChevron (g, highlighted || down, 23.0f, 4.5f, 10.0f, 5.0f, isEnabled(),
                                          juce::Colour (Palette::grey99), juce::Colours::white);
}

AttributeFilter::AttributeFilter()
    : oneShot ("One shot", Icons::source ("one_shot_icn"), {}, juce::Colour (Palette::grey99), juce::Colour (Palette::hover)),
      loop ("Looping", Icons::source ("loop_icn"), {}, juce::Colour (Palette::grey99), juce::Colour (Palette::hover)),
      keyClear ("Key Filter", Icons::source ("key_tag_icn"), TRANS ("Clear all Keys"), juce::Colour (Palette::grey99),
                juce::Colours::white),
      multiselectFilter ("Multiselect filter", Icons::source ("show_multiselect_icn"),
                         TRANS ("Show only selected items in list"), juce::Colours::white, juce::Colour (Palette::hover)),
      onlineFilter ("Not downloaded filter", Icons::source ("cloud_dl_icn"), TRANS ("Show only online files"),
                    juce::Colours::white, juce::Colour (Palette::hover))
{
    // Blocks in a nested message loop until the menu closes and answers the chosen id, or 0 when
    // it is dismissed. Other messages are handled meanwhile, so the caller has to expect that this
    // component is gone afterwards.
    showMenu = [] (juce::PopupMenu& menu, juce::Rectangle<int> target)
    {
        return menu.showMenu (juce::PopupMenu::Options().withTargetScreenArea (target));
    };
}

AttributeFilter::~AttributeFilter()
{
    stopTimer();
    // These pointers are null when init() never ran. When it did, the model's wrappers have to be
    // alive still, so the bar must be destroyed before the model.
    if (searchFilter != nullptr)
        searchFilter->removeChangeListener (this);
    if (multiSelection != nullptr)
        multiSelection->removeChangeListener (this);
    if (layout != nullptr)
        layout->removeChangeListener (this);
    library->removeChangeListener (this);
}

// The text is a function called at each hover, so the key filter shows the current keyHelpText and
// not the one from installation. The lambda may hold the button by reference because the button
// itself owns the lambda.
void AttributeFilter::installHelp (juce::Button& button, const juce::String& title, std::function<juce::String()> text)
{
    button.onStateChange = [this, &button, title, text]
    {
        // The pressed state matches neither branch, so the help stays up while the mouse button is
        // held.
        if (button.getState() == juce::Button::buttonOver)
            showHelp (title, text());
        else if (button.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
}

void AttributeFilter::init()
{
    setName ("Attribute Filter");
    for (juce::Component* c : { (juce::Component*) &multiselectFilter, (juce::Component*) &oneShot, (juce::Component*) &loop,
                                (juce::Component*) &keyFilter })
        addAndMakeVisible (c);
    // As a child of the key button it lies above it and takes the clicks in its area first, but
    // only while setHasKeys lets it.
    keyFilter.addAndMakeVisible (keyClear);
    keyClear.setBounds (0, 0, 18, 14);
    addAndInitialise (favourites);
    addAndInitialise (searchMode);
    // Added hidden; updateButtons shows it once the layout has the matching column bit set.
    addChildComponent (onlineFilter);

    oneShot.setButtonText ("One-Shot");
    loop.setButtonText ("Loop");
    installHelp (oneShot, "One-Shot Filter", []
                 { return juce::String ("Filters whether your sample list will include one-shots."); });
    installHelp (loop, "Loop Filter", []
                 { return juce::String ("Filters whether your sample list will include loops."); });
    installHelp (keyFilter, "Key Filter", [this]
                 { return keyHelpText; });
    installHelp (keyClear, "Clear Key Filter", []
                 { return juce::String ("Click to remove all Keys from the search filter."); });
    installHelp (onlineFilter, "Online file filter", []
                 { return juce::String ("Filter whether your sample list will include only files you have not yet downloaded."); });
    installHelp (multiselectFilter, "Filter Selected Items",
                 []
                 { return juce::String ("Filter whether your sample list will include only the selected items."); });

    multiselectFilter.setToggleState (false, juce::dontSendNotification);
    // Enabled by changeListenerCallback when the multiple selection reports a change and isn't
    // empty.
    multiselectFilter.setEnabled (false);

    oneShot.onClick = [this]
    { switchClicked (oneShot); };
    loop.onClick = [this]
    { switchClicked (loop); };
    keyFilter.onClick = [this]
    { keyFilterClicked(); };
    keyClear.onClick = [this]
    {
        // Also stops the icon from taking clicks, so a second click there opens the key menu
        // instead of clearing again.
        setHasKeys (false);
        actions->getTagActions().clearKeyTags();
    };
    multiselectFilter.onClick = [this]
    {
        // A large selection is shown through a job, and the editor may close meanwhile.
        const juce::Component::SafePointer<AttributeFilter> self (this);
        actions->getSearchActions().toggleShowSelectedOnly();
        // Read back from the state and not flipped locally, so the button shows what the action
        // left there.
        if (self != nullptr)
            multiselectFilter.setToggleState (searchFilter->onlyShowMultiselected.get(), juce::dontSendNotification);
    };
    onlineFilter.onClick = [this]
    {
        // The flag is flipped before the rerun, so that the state already holds the new choice
        // when the search starts.
        searchFilter->onlyShowNotDownloaded = ! searchFilter->onlyShowNotDownloaded.get();
        actions->getSampleList().resetCursor();
        actions->getSearchActions().rerunSearch();
        onlineFilter.setToggleState (searchFilter->onlyShowNotDownloaded.get(), juce::dontSendNotification);
    };

    auto& model = actions->getModel();
    searchFilter = model.getSearchFilterState();
    multiSelection = model.getMultipleSelectionModel();
    layout = model.getLayoutState();
    searchFilter->addChangeListener (this);
    library->addChangeListener (this);
    if (multiSelection != nullptr)
        multiSelection->addChangeListener (this);
    layout->addChangeListener (this);
    // Broadcasters report only later changes, so the first state is pulled in by hand. The library
    // call also sets the key help text and the key tooltip.
    changeListenerCallback (searchFilter);
    changeListenerCallback (&library.get());
}

// Without keys the icon lets the mouse through, so a click on it reaches the key button beneath
// and opens the menu. With keys it catches the click and clears them.
void AttributeFilter::setHasKeys (bool hasKeys)
{
    keyClear.setToggleState (hasKeys, juce::dontSendNotification);
    keyClear.setInterceptsMouseClicks (hasKeys, hasKeys);
}

// Keeps at least one of the two switches on. With both on, a click on loop leaves one-shots only.
// With only loop on, the same click would leave none, so the toggle is put back and no search is
// started.
void AttributeFilter::switchClicked (IconButton& clicked)
{
    clicked.setToggleState (! clicked.getToggleState(), juce::dontSendNotification);
    const auto loops = loop.getToggleState(), oneShots = oneShot.getToggleState();
    if (! loops && ! oneShots)
    {
        clicked.setToggleState (true, juce::dontSendNotification);
        return;
    }
    actions->getSearchActions().showLoopState (loops && oneShots ? SearchFilterState::allSamples
                                               : loops           ? SearchFilterState::loopsOnly
                                                                 : SearchFilterState::oneShotsOnly);
}

void AttributeFilter::keyFilterClicked()
{
    // The click that dismisses the open menu can also land on this button and would open it again
    // at once. While the guard is on, one such click is swallowed; clearing the flag here lets the
    // next one open the menu without waiting for the timer.
    if (keyMenuJustClosed)
    {
        keyMenuJustClosed = false;
        return;
    }
    // A swallowed click leaves the earlier timer running. If it fired while the new menu was open,
    // it would switch the guard off too early.
    stopTimer();
    keyMenuJustClosed = true;

    std::set<int> selected;
    for (const auto& tag : searchFilter->getTags (TagNode::keyTag))
        selected.insert (tag->getKey() + keyBaseId);
    // Plain key numbers, unlike selected, which holds menu ids. That is why "No key" is looked up
    // below as 0 here and as 1000 there.
    const auto& available = actions->getModel().getResultKeys();
    // The menu doesn't own its look and feel, so this object has to live until the menu has
    // closed. Declared before the menu, it is also destroyed after it.
    EditKeyMenuLookAndFeel lookAndFeel (juce::Colour (Palette::menuBlue));
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    // The first ids are 1001, 1002 and 1003; the Menus helpers are told the mode through them.
    const struct
    {
        const char* title;
        int firstId;
    } modes[] = { { "Root", keyBaseId + 1 }, { "Major", keyBaseId + 2 }, { "Minor", keyBaseId + 3 } };
    // The result keys decide whether a submenu can be opened, the selected keys whether it is
    // ticked.
    for (const auto& mode : modes)
        menu.addSubMenu (TRANS (mode.title), Menus::createKeyFilterNoteMenu (mode.firstId, selected, available),
                         Menus::keySetHasModeFromMenuId (available, mode.firstId), nullptr,
                         Menus::keySetIntersectsMode (selected, mode.firstId));
    menu.addItem (keyBaseId, TRANS ("No key"), available.count (0) > 0, selected.count (keyBaseId) > 0);

    // The bar may be deleted while the menu is open. In that case no member may be touched, the
    // guard and its timer included.
    const juce::Component::SafePointer<AttributeFilter> alive (this);
    // Three pixels taller than the button, 14 + 3 = 17 at its usual height, which leaves a small
    // gap between it and a menu opened below.
    const auto target = keyFilter.getScreenBounds().translated (-25, 0).withHeight (keyFilter.getHeight() + 3);
    const auto chosen = showMenu (menu, target);
    if (alive == nullptr)
        return;
    // A dismissed menu answers 0 and changes nothing. The base itself is a valid choice: 1000
    // selects key 0, 1005 selects key 5.
    if (chosen >= keyBaseId)
    {
        actions->getTagActions().selectKey (chosen - keyBaseId);
        setHasKeys (searchFilter->hasKeys());
    }
    // The countdown starts only once the menu has closed, however long it was open.
    startTimer (keyMenuGuardMs);
}

void AttributeFilter::timerCallback()
{
    // A juce::Timer repeats until it is stopped, and the guard needs a single tick.
    keyMenuJustClosed = false;
    stopTimer();
}

// Works out each position from the widths and shifts it left by the scroll. With the header's
// default widths, no scroll and no login, t is 22 + 42 + 25 + 200 = 289, which puts loop at 298,
// the separator at 319, one-shot at 325 and the key filter at 289 + 60 + 50 + 23 = 422. The status
// width counts only when logged in; its 35 then moves all of these to the right.
void AttributeFilter::alignToColumns (const ColumnWidths& newWidths, int scroll)
{
    widths = newWidths;
    scrollOffset = scroll;
    const auto separatorBefore = separatorX;
    const auto& w = widths;
    const auto s = scroll;
    const auto loggedIn = account->isLoggedIn();
    const auto namePlus = loggedIn ? w[status] + w[name] : w[name];
    multiselectFilter.setBounds (6 - s, 11, 13, 16);
    const auto t = w[multiSelect] + w[marker] + w[favourite] + namePlus - s;
    loop.setBounds (t + 9, 11, 15, 15);
    separatorX = t + 30;
    oneShot.setBounds (t + 36, 11, 15, 15);
    keyFilter.setBounds (t + w[type] + w[bpm] + 23, 12, 34, 14);
    // The bit equals 1 << status. layout is null until init(), and an early resize then counts the
    // column as hidden.
    const auto statusShown = layout != nullptr && (layout->visibleColumns.get() & 2048) != 0;
    // The 35 extra pixels make room for the online filter, which covers 66 to 84.
    favourites.setBounds ((statusShown ? 98 : 63) - s, 9, 35, 22);
    onlineFilter.setBounds (66 - s, 12, 18, 14);
    const auto m = loggedIn ? w[status] + w[multiSelect] : w[multiSelect];
    searchMode.setBounds (w[type] + w[dateAdded] + w[fileSize] + w[length] + w[key] + w[bpm] + w[name] + w[favourite]
                              + w[marker] + m - s + 30,
                          12, 80, 25);
    // The controls repaint where they move; the bar's own drawing is the separator.
    if (separatorX != separatorBefore)
        repaint();
}

void AttributeFilter::resized()
{
    // Positions depend on the table and not on the bar's own size, so the last widths and scroll
    // are applied again, or the defaults if none have come yet.
    alignToColumns (widths, scrollOffset);
}

void AttributeFilter::paint (juce::Graphics& g)
{
    g.fillAll (findColour (8029));
    // The separator stands between the two switches and goes with them. updateButtons shows and
    // hides both together, so testing one is enough.
    if (loop.isVisible())
    {
        g.setColour (juce::Colour (Palette::dimGrey));
        g.drawLine ((float) separatorX, 11.0f, (float) separatorX, 26.0f);
    }
}

// Brings toggles, enablement and visibility in line with the stored state. With no library source
// both switches go off, but showLoops is left alone, so the user's choice returns with the first
// source.
void AttributeFilter::updateButtons()
{
    // Taken before the visibility changes below, so the end of the method can tell whether the
    // separator came or went.
    const auto separatorShown = loop.isVisible();
    const auto anySource = ! library->getSources().empty();
    if (! anySource)
    {
        oneShot.setToggleState (false, juce::dontSendNotification);
        loop.setToggleState (false, juce::dontSendNotification);
    }
    else
        switch (searchFilter->showLoops.get())
        {
            case SearchFilterState::allSamples:
                oneShot.setToggleState (true, juce::dontSendNotification);
                loop.setToggleState (true, juce::dontSendNotification);
                break;
            case SearchFilterState::oneShotsOnly:
                oneShot.setToggleState (true, juce::dontSendNotification);
                loop.setToggleState (false, juce::dontSendNotification);
                break;
            case SearchFilterState::loopsOnly:
                oneShot.setToggleState (false, juce::dontSendNotification);
                loop.setToggleState (true, juce::dontSendNotification);
                break;
            default:
                break;
        }
    multiselectFilter.setToggleState (searchFilter->onlyShowMultiselected.get(), juce::dontSendNotification);
    setHasKeys (searchFilter->hasKeys());
    // The multiselect filter is left out of this list because its enablement follows the selection
    // alone.
    const auto enabled = anySource && ! searchFilter->showRecentFiles.get();
    for (juce::Component* c : { (juce::Component*) &oneShot, (juce::Component*) &loop, (juce::Component*) &keyFilter,
                                (juce::Component*) &favourites, (juce::Component*) &searchMode, (juce::Component*) &onlineFilter })
        c->setEnabled (enabled);
    // Without a layout, 240 = 128 + 64 + 32 + 16 shows the switches, the key filter and the search
    // mode, and hides the online filter, whose bit is 2048.
    const auto columns = layout != nullptr ? layout->visibleColumns.get() : 240;
    loop.setVisible ((columns & 16) != 0);
    oneShot.setVisible ((columns & 16) != 0);
    keyFilter.setVisible ((columns & 32) != 0);
    searchMode.setVisible ((columns & 128) != 0);
    onlineFilter.setVisible ((columns & 2048) != 0);
    // Every library or search change lands here: the controls repaint
    // themselves as they change, the bar only when its separator comes or goes.
    if (loop.isVisible() != separatorShown)
        repaint();
}

// Reads the toggles, so it has to run after updateButtons has set them. The texts mirror
// switchClicked: the last switch still on can't be turned off, so its tooltip says to show the
// other kind first.
void AttributeFilter::updateTooltips()
{
    const auto loops = loop.getToggleState(), oneShots = oneShot.getToggleState();
    if (! oneShots)
    {
        loop.setTooltip (TRANS ("Show one-shots before hiding loops"));
        oneShot.setTooltip (TRANS ("Show one-shots in list"));
    }
    else if (! loops)
    {
        loop.setTooltip (TRANS ("Show loops in list"));
        oneShot.setTooltip (TRANS ("Show loops before hiding one-shots"));
    }
    else
    {
        loop.setTooltip (TRANS ("Hide loops from list"));
        oneShot.setTooltip (TRANS ("Hide one-shots from list"));
    }
}

// Tells the sources apart by address. The last branch serves the layout, whose visible columns
// decide which controls are shown.
void AttributeFilter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == searchFilter)
    {
        updateButtons();
        updateTooltips();
    }
    else if (source == multiSelection)
    {
        const auto any = ! multiSelection->isEmpty();
        multiselectFilter.setEnabled (any);
        // With nothing selected, a list limited to selected items would have nothing to show, so
        // the stored flag is cleared along with the button.
        if (! any)
        {
            multiselectFilter.setToggleState (false, juce::dontSendNotification);
            searchFilter->onlyShowMultiselected = false;
        }
    }
    else if (source == &library.get())
    {
        updateButtons();
        // One busy source is enough for the warning that some keys may not be available yet.
        const auto busy = library->countBusySources() >= 1;
        keyHelpText = busy ? keyHelpBusy : keyHelpIdle;
        keyFilter.setTooltip (TRANS (busy ? "Filter sample list by Key\nAnalysis in progress:\nnot all keys will be available"
                                          : "Filter sample list by Key"));
    }
    else
        updateButtons();
}

} // namespace vexa
